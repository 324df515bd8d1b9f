/*
 * Builds the program's main window from one static command table: each row becomes a QAction,
 * stored by name in m_actions, with its installed state from FormFactory recorded in m_installed.
 * The menus and the two tool bar rows do not create commands of their own; they look up those
 * shared actions by name, so enabling and tool tips set in updateCommandStates show up everywhere
 * at once. Triggering an action calls runCommand, which hands the command to OpenBrowser,
 * OpenFunctionForm or a system handler, all inside runShowingErrors. The constructor's order
 * matters: actions must exist before menus and tool bars look them up, and the status panels must
 * exist before the operator and account set are written into them.
 */
#include "app/main_window.h"

#include "app/access_control.h"
#include "app/app_dir.h"
#include "app/form_factory_window.h"
#include "app/help_window.h"
#include "app/message_box_dialog.h"
#include "app/root_window.h"
#include "app/session.h"
#include "app/unsaved_work_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace velmora {

// One row of the command table: name is the action's object name and its key in m_actions and
// m_installed, caption is UTF-8 menu text, code is passed to OpenBrowser or OpenFunctionForm, and
// form picks the window for Form rows; System rows carry 0 and FormKind::None.
struct TMainFrm::Command
{
    // The kind decides both how buildCommands checks that the command is installed and how
    // runCommand dispatches it.
    enum Kind { Browser, Form, System };
    const char *name;
    const char *caption;
    Kind kind;
    int code;
    FormKind form;
};

namespace {

// The picture behind the windows: a quiet gradient with the program's name.
class Backdrop : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Draws a top-to-bottom gradient, then the logo and the title centred together as one group;
    // the layout is recomputed from the current size on every paint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0xE8, 0xF0, 0xFA));
        g.setColorAt(1, QColor(0xB8, 0xCC, 0xE4));
        p.fillRect(rect(), g);
        const QPixmap logo(QStringLiteral(":/icons/app.png"));
        QFont f = font();
        // The title grows with the window but never below 24 px: at a height of 700 it is 700 / 14
        // = 50 px, and at 280 it stays 24 px.
        f.setPixelSize(qMax(24, height() / 14));
        f.setBold(true);
        p.setFont(f);
        const QString title = TMainFrm::applicationTitle();
        const QRect textRect = p.fontMetrics().boundingRect(title);
        const int logoSize = textRect.height() * 2;
        // The group is a square logo twice the text height, a 16 px gap, then the text; x centres
        // that whole width, so a window narrower than the group crops it on both sides.
        const int total = logoSize + 16 + textRect.width();
        const int x = (width() - total) / 2;
        const int y = height() / 2 - logoSize / 2;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QRect(x, y, logoSize, logoSize), logo);
        p.setPen(QColor(0x2A, 0x4A, 0x7A));
        p.drawText(QRect(x + logoSize + 16, y, textRect.width() + 4, logoSize), Qt::AlignVCenter | Qt::AlignLeft, title);
    }
};

// Commands that updateCommandStates disables unless the current operator is the super user; the
// names are compared case-sensitively with the table, so "AtClearGoods" must keep its spelling.
const QStringList superUserActions{QStringLiteral("AToperator"), QStringLiteral("ATRight"), QStringLiteral("ATEmptyDB"),
                                   QStringLiteral("AtClearGoods"), QStringLiteral("ATRestore")};

// System commands whose windows plug in through the form factory.
bool isPluggedSystemCommand(const QString &name)
{
    // System commands whose installed state comes from FormFactory::hasCommand; the remaining
    // system rows (ATReLogin, ATQuit, ATHelp, ATAbout) are handled in runCommand itself and stay
    // marked as installed.
    static const QStringList plugged{QStringLiteral("AToperator"),   QStringLiteral("ATPassword"), QStringLiteral("ATRight"),
                                     QStringLiteral("AtSysParam"),   QStringLiteral("AtIme"),      QStringLiteral("ATEmptyDB"),
                                     QStringLiteral("AtClearGoods"), QStringLiteral("AtClear"),    QStringLiteral("ATBackup"),
                                     QStringLiteral("ATRestore"),    QStringLiteral("ATRepair"),   QStringLiteral("ATCheck")};
    return plugged.contains(name);
}

// Built once on first use; its order is the order in which buildCommands creates actions. Names
// must be unique, since they are hash keys that menus and tool bars refer to. Many report rows
// share TQueryFrm and differ only in their code.
const QList<TMainFrm::Command> &commands()
{
    using K = TMainFrm::Command;
    static const QList<TMainFrm::Command> list{
        {"atIn", "进货单", K::Browser, 2001, FormKind::None},
        {"atInT", "进货退货单", K::Browser, 9201, FormKind::None},
        {"atOut", "销售单", K::Browser, 2002, FormKind::None},
        {"atOutT", "销售退货单", K::Browser, 9202, FormKind::None},
        {"atMove", "调拨单", K::Browser, 2012, FormKind::None},
        {"atAdjust", "库存调整单", K::Browser, 2013, FormKind::None},
        {"atCountSheet", "盘点单", K::Form, 2014, FormKind::TCountFrm},
        {"atInCome", "收款收据", K::Browser, 2003, FormKind::None},
        {"atPayOut", "支出凭证", K::Browser, 2004, FormKind::None},
        {"atGoodsSet", "商品类别设置", K::Form, 2015, FormKind::TGoodsSetFrm},
        {"atGoodsInfo", "货品资料", K::Form, GoodsCatalogueCode, FormKind::TGoodsInfoFrm},
        {"AtFirstGoods", "期初存货", K::Browser, 8002, FormKind::None},
        {"atFristGet", "期初债权", K::Browser, 8003, FormKind::None},
        {"atFirstPay", "期初债务", K::Browser, 8004, FormKind::None},
        {"atMustGet", "应收账款汇总表", K::Form, 3002, FormKind::TQueryFrm},
        {"atRecBalanceAmount", "应收账款总帐", K::Form, 3025, FormKind::TRecBalanceAmountFrm},
        {"atRecBalance", "应收账款明细帐", K::Form, 3023, FormKind::TRecBalanceFrm},
        {"atRecDetail", "应收对账单", K::Form, 3019, FormKind::TQueryFrm},
        {"atMustPay", "应付账款汇总表", K::Form, 3001, FormKind::TQueryFrm},
        {"atPayBalanceAmount", "应付账款总帐", K::Form, 3024, FormKind::TPayBalanceAmountFrm},
        {"atPayBalance", "应付账款明细账", K::Form, 3022, FormKind::TPayBalanceFrm},
        {"atPayDetail", "应付对账单", K::Form, 3020, FormKind::TQueryFrm},
        {"atDealIn", "经营业绩表", K::Form, 3015, FormKind::TDealInFrm},
        {"atFeeDetail", "费用明细表", K::Form, 3018, FormKind::TQueryFrm},
        {"atSumStock", "存货一览表", K::Form, 3003, FormKind::TQueryFrm},
        {"atStockGoodsG", "存货查询(按货名)", K::Form, 3004, FormKind::TQueryFrm},
        {"atStockGoodsS", "存货查询(按货位)", K::Form, 3005, FormKind::TQueryFrm},
        {"atStockGoodsT", "存货查询(按类别)", K::Form, 3016, FormKind::TQueryFrm},
        {"atSaleSort", "销售排行榜", K::Form, 3006, FormKind::TQueryFrm},
        {"atInOutDetails", "收支明细表", K::Form, 3007, FormKind::TQueryFrm},
        {"atMonthInOutSum", "月份收支汇总表", K::Form, 3008, FormKind::TQueryFrm},
        {"atGoodsInOut", "货品进销一览表", K::Form, 3009, FormKind::TQueryFrm},
        {"atInOutDetail", "货品进销明细表", K::Form, 3021, FormKind::TQueryFrm},
        {"atInDetails", "进货明细表", K::Form, 3010, FormKind::TQueryFrm},
        {"atInTDetails", "进货退换明细表", K::Form, 9310, FormKind::TQueryFrm},
        {"atOutDetails", "销售明细表", K::Form, 3011, FormKind::TQueryFrm},
        {"atOutTDetails", "销售退换明细表", K::Form, 9311, FormKind::TQueryFrm},
        {"atMoveDetails", "调拨明细表", K::Form, 3017, FormKind::TQueryFrm},
        {"atStockTake", "盘点盈亏表", K::Form, 3026, FormKind::TQueryFrm},
        {"atStockWarning", "库存预警表", K::Form, 3027, FormKind::TQueryFrm},
        {"atMonthsCash", "现金收支图", K::Form, 4001, FormKind::TChartFrm},
        {"atFee", "费用趋势图", K::Form, 4004, FormKind::TChartFrm},
        {"atGoodsInOutChart", "货品进销趋势图", K::Form, 4002, FormKind::TChartFrm},
        {"atCustSales", "客户销售趋势图", K::Form, 4003, FormKind::TChartFrm},
        {"AToperator", "操作员管理", K::System, 0, FormKind::None},
        {"ATPassword", "密码管理", K::System, 0, FormKind::None},
        {"ATRight", "权限管理", K::System, 0, FormKind::None},
        {"AtSysParam", "系统参数设置", K::System, 0, FormKind::None},
        {"AtIme", "设置输入法", K::System, 0, FormKind::None},
        {"ATEmptyDB", "初始化系统", K::System, 0, FormKind::None},
        {"AtClearGoods", "清除无效数据", K::System, 0, FormKind::None},
        {"AtClear", "清除数据(保留基础信息)", K::System, 0, FormKind::None},
        {"ATBackup", "备份数据", K::System, 0, FormKind::None},
        {"ATRestore", "恢复数据", K::System, 0, FormKind::None},
        {"ATRepair", "修复和压缩数据库", K::System, 0, FormKind::None},
        {"ATCheck", "检查数据", K::System, 0, FormKind::None},
        {"ATReLogin", "重新登录", K::System, 0, FormKind::None},
        {"ATQuit", "退出系统", K::System, 0, FormKind::None},
        {"ATHelp", "帮助", K::System, 0, FormKind::None},
        {"ATAbout", "关于...", K::System, 0, FormKind::None},
    };
    return list;
}

// A tool button: the name of an action in m_actions and the base name of its icon under :/icons/.
struct ToolButtonSpec
{
    const char *action;
    const char *icon;
};

} // namespace

// buildStatusBar runs before applyAccountSet and applyOperator because both write into m_panels by
// index.
TMainFrm::TMainFrm(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(applicationTitle());
    setWindowIcon(QIcon(QStringLiteral(":/icons/app.png")));
    setMinimumSize(800, 560);
    setCentralWidget(new Backdrop(this));
    installEnterNavigation(this);
    buildCommands();
    buildMenus();
    buildToolBars();
    buildStatusBar();
    applyAccountSet();
    applyOperator();
}

QString TMainFrm::applicationTitle()
{
    return QStringLiteral("Velmora账务管理信息系统");
}

QString TMainFrm::versionText()
{
    return QStringLiteral("V4.0");
}

QString TMainFrm::notInstalledTip()
{
    return QStringLiteral("此功能尚未安装");
}

QLabel *TMainFrm::statusPanel(int index) const
{
    return m_panels.value(index);
}

// Browser rows all depend on FormFactory::hasBrowser(), Form rows on hasForm for their form kind,
// and plugged system commands on hasCommand; anything else keeps installed = true.
void TMainFrm::buildCommands()
{
    for (const Command &c : commands()) {
        QAction *a = makeAction(c);
        m_actions.insert(QString::fromLatin1(c.name), a);
        const QString name = QString::fromLatin1(c.name);
        bool installed = true;
        if (c.kind == Command::Browser)
            installed = FormFactory::hasBrowser();
        else if (c.kind == Command::Form)
            installed = FormFactory::hasForm(c.form);
        else if (isPluggedSystemCommand(name))
            installed = FormFactory::hasCommand(name);
        m_installed.insert(name, installed);
    }
    // ATHelp and ATRepair must be in the table, since value() yields nullptr for an unknown name.
    // The application-wide context lets F1 work while another top-level window, such as a document
    // form, has focus.
    m_actions.value(QStringLiteral("ATHelp"))->setShortcut(QKeySequence(Qt::Key_F1));
    m_actions.value(QStringLiteral("ATHelp"))->setShortcutContext(Qt::ApplicationShortcut);
    // 修复和压缩数据库 is kept out of sight: 备份数据 runs it, and support can trigger it by name.
    m_actions.value(QStringLiteral("ATRepair"))->setVisible(false);
}

QAction *TMainFrm::makeAction(const Command &command)
{
    // The command is captured by value in the slot; its strings are literals from the static
    // table, so they remain valid for as long as the action exists.
    auto *a = new QAction(QString::fromUtf8(command.caption), this);
    a->setObjectName(QString::fromLatin1(command.name));
    connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    return a;
}

void TMainFrm::buildMenus()
{
    // An empty name adds a separator; every other name must be a key of m_actions.
    auto add = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *n : names) {
            if (!*n)
                menu->addSeparator();
            else
                menu->addAction(m_actions.value(QString::fromLatin1(n)));
        }
        // Tool tips are shown in menus so a disabled entry can still tell why (see
        // updateCommandStates).
        menu->setToolTipsVisible(true);
    };
    QMenuBar *bar = menuBar();
    // Alt with the underlined letter opens a menu; Alt alone or F10 moves into the menu bar.
    add(bar->addMenu(QStringLiteral("业务处理(&B)")),
        {"atIn", "atInT", "atOut", "atOutT", "", "atMove", "atCountSheet", "atAdjust", "", "atInCome", "atPayOut", "", "atGoodsInfo",
         "atGoodsSet", "", "AtFirstGoods", "atFristGet", "atFirstPay"});
    add(bar->addMenu(QStringLiteral("经营报告(&R)")), {"atMustGet",
                                                       "atRecBalanceAmount",
                                                       "atRecBalance",
                                                       "atRecDetail",
                                                       "atMustPay",
                                                       "atPayBalanceAmount",
                                                       "atPayBalance",
                                                       "atPayDetail",
                                                       "atDealIn",
                                                       "atFeeDetail",
                                                       "",
                                                       "atSumStock",
                                                       "atStockGoodsG",
                                                       "atStockGoodsS",
                                                       "atStockGoodsT",
                                                       "atStockWarning",
                                                       "",
                                                       "atSaleSort",
                                                       "atInOutDetails",
                                                       "atMonthInOutSum",
                                                       "atGoodsInOut",
                                                       "",
                                                       "atInOutDetail",
                                                       "atInDetails",
                                                       "atInTDetails",
                                                       "atOutDetails",
                                                       "atOutTDetails",
                                                       "",
                                                       "atMoveDetails",
                                                       "atStockTake"});
    add(bar->addMenu(QStringLiteral("分析图表(&C)")), {"atMonthsCash", "atFee", "atGoodsInOutChart", "atCustSales"});
    QMenu *sys = bar->addMenu(QStringLiteral("系统管理(&S)"));
    add(sys, {"AToperator", "ATPassword", "ATRight", "", "AtSysParam", "AtIme"});
    // The data sub-menu is kept in m_dataMenu for dataMenu(); ATRepair is not listed here.
    m_dataMenu = sys->addMenu(QStringLiteral("数据管理(&D)"));
    add(m_dataMenu, {"ATEmptyDB", "AtClearGoods", "AtClear", "ATBackup", "ATRestore", "ATCheck"});
    add(sys, {"", "ATReLogin", "", "ATQuit"});
    add(bar->addMenu(QStringLiteral("帮助(&H)")), {"ATHelp", "", "ATAbout"});

    // F10 moves focus into the menu bar and highlights its first menu; it does nothing when the
    // bar has no menus.
    auto *f10 = new QAction(this);
    f10->setObjectName(QStringLiteral("menuBarKey"));
    f10->setShortcut(QKeySequence(Qt::Key_F10));
    connect(f10, &QAction::triggered, this, [bar] {
        const QList<QAction *> menus = bar->actions();
        if (!menus.isEmpty()) {
            bar->setFocus(Qt::ShortcutFocusReason);
            bar->setActiveAction(menus.first());
        }
    });
    addAction(f10);
}

void TMainFrm::buildToolBars()
{
    QFont toolFont = font();
    // Font families are tried in order: 宋体, then Noto Sans CJK SC, then the window's own family as
    // the last fallback.
    toolFont.setFamilies({QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC"), toolFont.family()});
    toolFont.setPixelSize(12);
    // Each button uses the shared action, so setting its icon here also shows that icon in the
    // menu, and its enabled state follows updateCommandStates. The bar's object name is its title,
    // as QMainWindow::saveState expects.
    auto makeRow = [&](const QString &title, std::initializer_list<ToolButtonSpec> buttons) {
        auto *row = new QToolBar(title, this);
        row->setObjectName(title);
        row->setMovable(false);
        row->setFloatable(false);
        row->setIconSize(QSize(24, 24));
        row->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        row->setFont(toolFont);
        for (const ToolButtonSpec &b : buttons) {
            QAction *a = m_actions.value(QString::fromLatin1(b.action));
            a->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(b.icon))));
            row->addAction(a);
            if (QWidget *w = row->widgetForAction(a))
                w->setFixedSize(91, 51);
        }
        addToolBar(Qt::TopToolBarArea, row);
        return row;
    };
    // The first row ends with the goods-movement detail report under a shorter caption.
    auto *detail = new QAction(QStringLiteral("货品进销明细"), this);
    detail->setObjectName(QStringLiteral("atInOutDetailButton"));
    QAction *report = m_actions.value(QStringLiteral("atInOutDetail"));
    connect(detail, &QAction::triggered, report, &QAction::trigger);
    connect(report, &QAction::changed, detail, [detail, report] {
        detail->setEnabled(report->isEnabled());
        detail->setToolTip(report->toolTip());
    });
    m_actions.insert(detail->objectName(), detail);

    m_row1 = makeRow(QStringLiteral("常用业务"), {{"atIn", "purchase"},
                                                  {"atOut", "sale"},
                                                  {"atInCome", "receipt"},
                                                  {"atPayOut", "payment"},
                                                  {"atGoodsInOut", "goods_inout"},
                                                  {"atSumStock", "stock"},
                                                  {"atInOutDetailButton", "goods_detail"}});
    // The break starts the second bar on a new line of the top area.
    addToolBarBreak(Qt::TopToolBarArea);
    m_row2 = makeRow(QStringLiteral("常用报表"), {{"atRecBalanceAmount", "receivable_ledger"},
                                                  {"atRecDetail", "receivable_statement"},
                                                  {"atPayBalanceAmount", "payable_ledger"},
                                                  {"atPayDetail", "payable_statement"},
                                                  {"atFeeDetail", "expense"},
                                                  {"ATQuit", "quit"}});
}

void TMainFrm::buildStatusBar()
{
    // Six panels, indexed 0 to 5: 0 holds the title, 1 the operator, 2 the account set and 4 the
    // version; 3 and 5 are not written here.
    const int widths[] = {180, 120, 150, 300, 100, 100};
    QFont panelFont = font();
    panelFont.setPixelSize(12);
    for (int w : widths) {
        auto *panel = new QLabel(this);
        panel->setFont(panelFont);
        // The widths are where the panels start; a longer text widens its panel instead of being cut.
        panel->setMinimumWidth(w);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(panel);
        m_panels.append(panel);
    }
    // windowTitle() is already the application title, set at the start of the constructor.
    m_panels[0]->setText(windowTitle());
    m_panels[4]->setText(QStringLiteral("版本号:Ver4.0"));
}

void TMainFrm::applyOperator()
{
    // Only the displayed name is trimmed; isSuperUserName receives the name as stored in the
    // session.
    m_panels[1]->setText(QStringLiteral("当前操作员:") + session().CurrentOperator.trimmed());
    m_superUser = AccessControl::isSuperUserName(session().CurrentOperator);
    // Called again after every login, so super-user commands are re-enabled or disabled for the
    // new operator.
    updateCommandStates();
}

void TMainFrm::applyAccountSet()
{
    m_panels[2]->setText(QStringLiteral("当前账套:[") + session().CurrentAccountSet.code + QStringLiteral("]"));
}

// A command is enabled when it is installed and either not reserved or the operator is the super
// user. The tool tip gives one reason, with "not installed" taking precedence: ATRight installed
// for an ordinary operator is disabled with the super-user message, while an uninstalled ATRight
// gets notInstalledTip() whoever is logged in.
void TMainFrm::updateCommandStates()
{
    for (auto it = m_installed.constBegin(); it != m_installed.constEnd(); ++it) {
        QAction *a = m_actions.value(it.key());
        const bool forSuperUser = superUserActions.contains(it.key());
        a->setEnabled(it.value() && (!forSuperUser || m_superUser));
        if (!it.value())
            a->setToolTip(notInstalledTip());
        else if (forSuperUser && !m_superUser)
            a->setToolTip(QStringLiteral("只有超级用户可以使用此功能"));
        else
            a->setToolTip(a->text());
    }
}

// Browser and Form rows return straight away; System rows fall through to the name checks, and any
// name not matched there, the plugged commands included, goes to FormFactory::runCommand.
void TMainFrm::runCommand(const Command &command)
{
    const QString name = QString::fromLatin1(command.name);
    runShowingErrors([&] {
        switch (command.kind) {
        case Command::Browser: OpenBrowser(command.code, this); return true;
        case Command::Form: OpenFunctionForm(command.form, command.code, this); return true;
        case Command::System: break;
        }
        if (name == QLatin1String("ATReLogin"))
            runLogin(false);
        else if (name == QLatin1String("ATQuit"))
            close();
        else if (name == QLatin1String("ATHelp"))
            ShowHelp();
        else if (name == QLatin1String("ATAbout"))
            showAbout();
        else
            FormFactory::runCommand(name, this);
        return true;
    });
}

bool TMainFrm::runLogin(bool startUp)
{
    // Before the window is shown (at start-up) the dialog gets no parent; later it is parented to
    // this window.
    const AccessControl::LoginResult result = AccessControl::login(startUp, isVisible() ? this : nullptr);
    if (result == AccessControl::LoginResult::EndProgram) {
        endProgram();
        return false;
    }
    // After a successful login, the operator panel and the super-user state are refreshed before
    // the post-login notice runs.
    applyOperator();
    FormFactory::runCommand(QString::fromLatin1(MaintenanceAction::NoticeAfterLogin), isVisible() ? this : nullptr);
    return true;
}

void TMainFrm::endProgram()
{
    // m_ended is set before close() so closeEvent skips both questions and the backup on close.
    m_ended = true;
    close();
    QCoreApplication::exit(0);
}

QString TMainFrm::helpFile() const
{
    const QString name = QStringLiteral("help/index.html");
    // Candidates are tried in order and the first that exists wins; AppDir is joined without a
    // separator, so it is taken to end with one. The canonical path resolves the "../" steps and
    // yields an empty string when none exists.
    const QString programDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // Beside the data (an installation that keeps everything together), beside the program, the
    // installed files of a package (<prefix>/share/velmora beside <prefix>/bin), and the source tree of
    // a build folder.
    const QStringList candidates{session().AppDir + name, programDir + name, programDir + QStringLiteral("../share/velmora/") + name,
                                 programDir + QStringLiteral("../../") + name, programDir + QStringLiteral("../") + name};
    for (const QString &c : candidates)
        if (QFileInfo::exists(c))
            return QFileInfo(c).canonicalFilePath();
    return QString();
}

bool TMainFrm::ShowHelp()
{
    const QString file = helpFile();
    if (file.isEmpty()) {
        ShowMessageBox(QStringLiteral("找不到帮助文件 help/index.html。"), MessageKind::Warning);
        return false;
    }
    // The program's own window shows the guide: it needs no help viewer or browser on the machine.
    THelpFrm help(file, this);
    // exec() is modal, so ShowHelp returns only when the help window is closed.
    help.exec();
    return true;
}

QString TMainFrm::aboutText() const
{
    // %1 is programVersion() and %2 is the data folder in the platform's native separators.
    return applicationTitle()
           + QStringLiteral("\n版本号:Ver4.0（程序版本 %1）\n\n进货、销售、库存、收支与往来账款管理。\n"
                            "技术支持：请与您的软件供应商联系。\n\n数据文件夹（config.ini、账套、报表模板、备份）：\n%2")
                 .arg(programVersion(), QDir::toNativeSeparators(session().AppDir));
}

void TMainFrm::showAbout()
{
    // The data folder is opened only when InformWithAction returns true.
    if (InformWithAction(aboutText(), QStringLiteral("打开数据文件夹(&O)")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(session().AppDir));
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    // The exit question is asked only when confirmCloseAll succeeds. Any answer other than 1
    // refuses the close: the answers from confirmCloseAll are dropped and the event is ignored.
    if (!m_ended) {
        // A document still open with typed work is asked about first; 取消 there keeps everything open.
        if (!UnsavedWork::confirmCloseAll() || ShowMessageBox(QStringLiteral("真的退出吗？"), MessageKind::YesNo) != 1) {
            UnsavedWork::forgetAnswers();
            event->ignore();
            return;
        }
        // Marking the window as ended before the backup runs means a later close request no longer
        // asks again.
        m_ended = true;
        // Once a day a copy of the account set; a failure is shown but never keeps the program open.
        FormFactory::runCommand(QString::fromLatin1(MaintenanceAction::BackupOnClose), this);
    }
    // Accepted closes, including those from endProgram, also close every other visible top-level
    // window, working from a list taken once before any of them closes.
    event->accept();
    // Windows still open over this one (a document form and its list) close with it.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w != this && w->isVisible())
            w->close();
    }
}

} // namespace velmora
