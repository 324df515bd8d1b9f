/*
 * Tests the main window TMainFrm: the order of its menus, toolbars and status panels, which
 * actions the operator's rights enable, dispatch to windows with its rights check, and the
 * behaviour of F1, F10, 关于 and 退出系统. A set of helpers supports the tests. menuText flattens a menu
 * into one comparable string. FactoryOverride swaps FormFactory entries for one test and restores
 * them when it is destroyed. FakeWindows supplies creators whose dialogs record their caption and
 * close themselves. UrlCatcher collects the file URLs the program asks the desktop to open.
 * reloginAs answers the modal login dialog in advance through whenModal, then triggers 重新登录.
 */
#include "test_support.h"
#include "ui_helpers.h"

#include "app/app_dir.h"
#include "app/form_factory_window.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/message_box_dialog.h"
#include "security/login_dialog.h"
#include "security/operators.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using namespace velmora;
using namespace velmora::test;

namespace {

// Each action contributes its text, a separator contributes "-", and a submenu contributes its
// text followed by its own flattening in parentheses, recursively. The parts are joined with
// spaces; for example, 帮助, a separator and 关于... give "帮助 - 关于...".
QString menuText(QMenu *menu)
{
    QStringList parts;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (a->isSeparator())
            parts.append(QStringLiteral("-"));
        else if (a->menu())
            parts.append(a->text() + QStringLiteral("(") + menuText(a->menu()) + QStringLiteral(")"));
        else
            parts.append(a->text());
    }
    return parts.join(QLatin1Char(' '));
}

// Matches the exact action text, including the &-mnemonic, such as "帮助(&H)". Returns nullptr when
// nothing matches, which the caller checks with QVERIFY.
QMenu *topMenu(TMainFrm &w, const QString &title)
{
    const auto actions = w.menuBar()->actions();
    for (QAction *a : actions)
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// A stand-in window for a kind that another part of the program provides; records what it was given.
struct FakeWindows
{
    int opened = 0;
    QString caption;

    // The timer fires only when events are next processed, after the creator has returned. So the
    // title it reads is whatever the main window set after creation, and accept() then ends the
    // dialog's modal run.
    WindowCreator creator()
    {
        return [this](QWidget *parent) {
            auto *d = new QDialog(parent);
            // Using d as the timer's context means the queued call is dropped if the dialog is
            // deleted before it runs.
            QTimer::singleShot(0, d, [this, d] {
                ++opened;
                caption = d->windowTitle();
                d->accept();
            });
            return d;
        };
    }
};

// Installs or removes factory entries for one test and puts the previous ones back afterwards.
class FactoryOverride
{
public:
    // Puts back every entry saved by form, command and browser. Form kinds are stored as int keys
    // and cast back to FormKind.
    ~FactoryOverride()
    {
        for (auto it = m_forms.begin(); it != m_forms.end(); ++it)
            FormFactory::registerForm(FormKind(it.key()), it.value());
        for (auto it = m_commands.begin(); it != m_commands.end(); ++it)
            FormFactory::registerCommand(it.key(), it.value());
        if (m_browserSaved)
            FormFactory::registerBrowser(m_browser);
    }
    void form(FormKind kind, WindowCreator c)
    {
        // Only the first override of a kind saves the previous creator, so overriding twice still
        // restores the entry from before the test.
        if (!m_forms.contains(int(kind)))
            m_forms.insert(int(kind), FormFactory::formCreator(kind));
        FormFactory::registerForm(kind, std::move(c));
    }
    void command(const QString &name, CommandRunner r)
    {
        if (!m_commands.contains(name))
            m_commands.insert(name, FormFactory::commandRunner(name));
        FormFactory::registerCommand(name, std::move(r));
    }
    void browser(WindowCreator c)
    {
        // The same first-override-only rule as form, tracked by a flag.
        if (!m_browserSaved) {
            m_browser = FormFactory::browserCreator();
            m_browserSaved = true;
        }
        FormFactory::registerBrowser(std::move(c));
    }

private:
    QHash<int, WindowCreator> m_forms;
    QHash<QString, CommandRunner> m_commands;
    WindowCreator m_browser;
    // A separate flag is needed because the saved browser creator may itself be empty, so an empty
    // m_browser cannot mean "not saved".
    bool m_browserSaved = false;
};

// Takes the place of the desktop's file manager: records the folders the program asks to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // The slot name must match the "open" string given to QDesktopServices::setUrlHandler.
    void open(const QUrl &url) { urls.append(url); }
};

void reloginAs(TMainFrm &w, const QString &name, const QString &password)
{
    // The answer is registered before the trigger because triggering 重新登录 blocks inside the modal
    // login dialog. The callback fills in the name and password and presses confirm from inside
    // that dialog.
    whenModal<TLoginFrm>([name, password](TLoginFrm *login) {
        login->ComboBox1->setEditText(name);
        login->Edit1->setText(password);
        login->suiButton1->click();
    });
    w.action(QStringLiteral("ATReLogin"))->trigger();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menusInOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("items");
        // Each row holds a top-level menu title, with its mnemonic, and the items as menuText
        // flattens them. The submenu 数据管理 in the 系统管理 row shows the nesting format.
        QTest::newRow("业务处理") << QStringLiteral("业务处理(&B)")
                                  << QStringLiteral("进货单 进货退货单 销售单 销售退货单 - 调拨单 盘点单 库存调整单 - 收款收据 支出凭证 - "
                                                    "货品资料 商品类别设置 - 期初存货 期初债权 期初债务");
        QTest::newRow("经营报告")
            << QStringLiteral("经营报告(&R)")
            << QStringLiteral("应收账款汇总表 应收账款总帐 应收账款明细帐 应收对账单 应付账款汇总表 应付账款总帐 应付账款明细账 应付对账单 "
                              "经营业绩表 费用明细表 - 存货一览表 存货查询(按货名) 存货查询(按货位) 存货查询(按类别) 库存预警表 - 销售排行榜 "
                              "收支明细表 月份收支汇总表 货品进销一览表 - 货品进销明细表 进货明细表 进货退换明细表 销售明细表 "
                              "销售退换明细表 - 调拨明细表 盘点盈亏表");
        QTest::newRow("分析图表") << QStringLiteral("分析图表(&C)")
                                  << QStringLiteral("现金收支图 费用趋势图 货品进销趋势图 客户销售趋势图");
        QTest::newRow("系统管理")
            << QStringLiteral("系统管理(&S)")
            << QStringLiteral(
                   "操作员管理 密码管理 权限管理 - 系统参数设置 设置输入法 "
                   "数据管理(&D)(初始化系统 清除无效数据 清除数据(保留基础信息) 备份数据 恢复数据 检查数据) - 重新登录 - 退出系统");
        QTest::newRow("帮助") << QStringLiteral("帮助(&H)") << QStringLiteral("帮助 - 关于...");
    }

    void menusInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QString, items);
        TestAccountSet set;
        TMainFrm w;
        QMenu *m = topMenu(w, menu);
        QVERIFY(m);
        QCOMPARE(menuText(m), items);
    }

    void menuBarOrderToolBarsAndStatusPanels()
    {
        TestAccountSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        TMainFrm w;
        QStringList titles;
        for (QAction *a : w.menuBar()->actions())
            titles.append(a->text());
        QCOMPARE(titles, (QStringList{QStringLiteral("业务处理(&B)"), QStringLiteral("经营报告(&R)"), QStringLiteral("分析图表(&C)"),
                                      QStringLiteral("系统管理(&S)"), QStringLiteral("帮助(&H)")}));
        QCOMPARE(w.windowTitle(), QStringLiteral("Velmora账务管理信息系统"));
        auto rowText = [&](int row) {
            QStringList r;
            for (QAction *a : w.toolBarRow(row)->actions()) {
                r.append(a->text());
                QWidget *button = w.toolBarRow(row)->widgetForAction(a);
                // Every toolbar button must be 91×51 and carry an icon. Failures are written into
                // the joined text so that the single comparison shows which button is wrong.
                if (button->size() != QSize(91, 51))
                    r.append(QStringLiteral("<wrong size>"));
                if (a->icon().isNull())
                    r.append(QStringLiteral("<no picture>"));
            }
            return r.join(QLatin1Char(' '));
        };
        QCOMPARE(rowText(0), QStringLiteral("进货单 销售单 收款收据 支出凭证 货品进销一览表 存货一览表 货品进销明细"));
        QCOMPARE(rowText(1), QStringLiteral("应收账款总帐 应收对账单 应付账款总帐 应付对账单 费用明细表 退出系统"));
        QStringList panels;
        QList<int> widths;
        // Six panels are read: the program name, the operator, the account set code in brackets,
        // an empty panel, the version, and another empty panel.
        for (int i = 0; i < 6; ++i) {
            panels.append(w.statusPanel(i)->text());
            widths.append(w.statusPanel(i)->minimumWidth());
        }
        QCOMPARE(panels, (QStringList{QStringLiteral("Velmora账务管理信息系统"), QStringLiteral("当前操作员:超级用户"),
                                      QStringLiteral("当前账套:[") + set.session().CurrentAccountSet.code + QStringLiteral("]"), QString(),
                                      QStringLiteral("版本号:Ver4.0"), QString()}));
        QCOMPARE(widths, (QList<int>{180, 120, 150, 300, 100, 100}));
        QCOMPARE(w.action(QStringLiteral("ATHelp"))->shortcut(), QKeySequence(Qt::Key_F1));
    }

    // Which commands the operator who logs in through 重新登录 may use.
    void superUserCommandsAfterRelogin_data()
    {
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<bool>("superUser");
        QTest::newRow("super user") << QStringLiteral("超级用户") << true;
        // A stored name with a trailing space still counts as the super user, so that check trims
        // the name. CurrentOperator keeps the stored form, while the status panel shows the
        // trimmed one.
        QTest::newRow("super user stored with a trailing space") << QStringLiteral("超级用户 ") << true;
        QTest::newRow("ordinary operator") << QStringLiteral("张三") << false;
        // A name that merely starts with the super user's name is an ordinary operator, so the
        // trimmed comparison is exact.
        QTest::newRow("name that only begins with 超级用户") << QStringLiteral("超级用户甲") << false;
    }

    void superUserCommandsAfterRelogin()
    {
        QFETCH(QString, storedName);
        QFETCH(bool, superUser);
        TestAccountSet set;
        // Plain-text passwords of an older account set still log in.
        set.db().exec(QStringLiteral("insert into t_pwd(userid,username,userpass,prompt) values('001','") + storedName
                      + QStringLiteral("','pw','')"));
        set.session().CurrentOperator = QStringLiteral("超级用户");
        MessageBoxAnswerer answers;
        TMainFrm w;
        reloginAs(w, storedName, QStringLiteral("pw"));
        // No message boxes means the login went through without a password or name complaint.
        QCOMPARE(answers.texts(), QStringList{});
        QCOMPARE(set.session().CurrentOperator, storedName);
        QCOMPARE(w.statusPanel(1)->text(), QStringLiteral("当前操作员:") + storedName.trimmed());
        // These five actions follow the super-user status; the next five stay enabled for any
        // operator.
        for (const char *name : {"AToperator", "ATRight", "ATEmptyDB", "AtClearGoods", "ATRestore"})
            QVERIFY2(w.action(QString::fromLatin1(name))->isEnabled() == superUser, name);
        for (const char *name : {"AtClear", "ATBackup", "ATPassword", "ATReLogin", "ATQuit"})
            QVERIFY2(w.action(QString::fromLatin1(name))->isEnabled(), name);
    }

    void reloginCancelledKeepsTheOperator()
    {
        TestAccountSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        TMainFrm w;
        whenModal<TLoginFrm>([](TLoginFrm *login) { login->suiButton2->click(); });
        w.action(QStringLiteral("ATReLogin"))->trigger();
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("超级用户"));
        // Cancelling a relogin yields Cancelled rather than EndProgram, so the main window carries
        // on.
        QVERIFY(!w.programEnded());
    }

    void quitAnsweredNoKeepsTheWindow()
    {
        TestAccountSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.show();
        // Button 2 answers the YesNo question with No. Later, button 1 (Yes) lets close() pass the
        // same question and return true.
        answers.queueButton(2);
        w.action(QStringLiteral("ATQuit"))->trigger();
        QVERIFY(w.isVisible());
        QCOMPARE(answers.calls().size(), 1);
        QCOMPARE(answers.lastText(), QStringLiteral("真的退出吗？"));
        QCOMPARE(answers.calls().constFirst().kind, MessageKind::YesNo);
        QCOMPARE(set.session().CurrentOperator, QStringLiteral("超级用户"));
        // The account set panel is unchanged after the refused quit.
        QCOMPARE(w.statusPanel(2)->text(), QStringLiteral("当前账套:[") + set.session().CurrentAccountSet.code + QStringLiteral("]"));
        answers.queueButton(1);
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
    }

    void commandWithoutInstalledWindowIsDisabled()
    {
        TestAccountSet set;
        FactoryOverride factory;
        // Registering empty creators counts as "not installed". Both chart actions open TChartFrm
        // windows, so they become disabled along with the ATBackup command, each with the same
        // tooltip.
        factory.form(FormKind::TChartFrm, WindowCreator());
        factory.command(QStringLiteral("ATBackup"), CommandRunner());
        TMainFrm w;
        for (const char *name : {"atMonthsCash", "atFee", "ATBackup"}) {
            QVERIFY2(!w.action(QString::fromLatin1(name))->isEnabled(), name);
            QCOMPARE(w.action(QString::fromLatin1(name))->toolTip(), QStringLiteral("此功能尚未安装"));
        }
    }

    // Dispatch: the right check refuses with the registry caption; otherwise the window opens with it.
    void dispatchChecksTheRight_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("operatorName");
        QTest::addColumn<QString>("priority");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("caption");
        // Rows cover each case of the check. The super user needs no rights row. A missing row or
        // a priority of all zeros is refused. A row of ones is granted. atInT opens its window
        // under the caption 进货退换单, not its menu text. atIn goes through the browser creator and is
        // refused the same way.
        QTest::newRow("super user needs no row")
            << QStringLiteral("atMustGet") << QStringLiteral("超级用户") << QString() << QString() << QStringLiteral("应收账款汇总表");
        QTest::newRow("no rights row") << QStringLiteral("atMustGet") << QStringLiteral("张三") << QString()
                                       << QStringLiteral("您不具有操作【应收账款汇总表】的权限！") << QString();
        QTest::newRow("all zeros") << QStringLiteral("atMustGet") << QStringLiteral("张三") << QStringLiteral("00000000")
                                   << QStringLiteral("您不具有操作【应收账款汇总表】的权限！") << QString();
        QTest::newRow("granted row") << QStringLiteral("atMustGet") << QStringLiteral("张三") << QStringLiteral("1111111") << QString()
                                     << QStringLiteral("应收账款汇总表");
        QTest::newRow("menu 进货退货单 opens 进货退换单")
            << QStringLiteral("atInT") << QStringLiteral("超级用户") << QString() << QString() << QStringLiteral("进货退换单");
        QTest::newRow("browser refused") << QStringLiteral("atIn") << QStringLiteral("张三") << QString()
                                         << QStringLiteral("您不具有操作【进货单】的权限！") << QString();
    }

    void dispatchChecksTheRight()
    {
        QFETCH(QString, action);
        QFETCH(QString, operatorName);
        QFETCH(QString, priority);
        QFETCH(QString, refusal);
        QFETCH(QString, caption);
        TestAccountSet set;
        if (!priority.isEmpty()) {
            // The row's modal column holds a different caption from the one expected for
            // atMustGet, so the window caption does not come from this column.
            Query q(set.db(), QStringLiteral("insert into t_right(empid,billtype,id,flag,modal,priority,seqn) "
                                             "values(:e,3002,'003002','1','债权一览表',:p,'3002')"));
            q.bind(QStringLiteral(":e"), operatorName).bind(QStringLiteral(":p"), priority).exec();
        }
        set.session().CurrentOperator = operatorName;
        FakeWindows windows;
        FactoryOverride factory;
        // Query windows and browser windows share one FakeWindows, so opened counts a window from
        // either path.
        factory.form(FormKind::TQueryFrm, windows.creator());
        factory.browser(windows.creator());
        MessageBoxAnswerer answers;
        TMainFrm w;
        QAction *a = w.action(action);
        // The action is enabled whatever the rights; refusal happens only when it is triggered.
        QVERIFY(a->isEnabled());
        a->trigger();
        QCOMPARE(answers.texts(), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
        if (!refusal.isEmpty())
            QCOMPARE(answers.calls().constFirst().kind, MessageKind::Information);
        QCOMPARE(windows.opened, caption.isEmpty() ? 0 : 1);
        QCOMPARE(windows.caption, caption);
    }

    void errorInsideAWindowLeavesTheMainWindow()
    {
        TestAccountSet set;
        set.session().CurrentOperator = QStringLiteral("超级用户");
        FactoryOverride factory;
        // The creator throws DbError. The main window shows the error's text as a message and
        // keeps running.
        factory.form(FormKind::TQueryFrm, [](QWidget *) -> QDialog * { throw DbError(QStringLiteral("no such table: t_x")); });
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.show();
        w.action(QStringLiteral("atSumStock"))->trigger();
        QCOMPARE(answers.texts(), QStringList{QStringLiteral("no such table: t_x")});
        QVERIFY(w.isVisible());
    }

    // F1 shows the bundled guide in the program's own help window: no help viewer is needed.
    void f1OpensTheUserGuide()
    {
        TestAccountSet set;
        MessageBoxAnswerer answers;
        TMainFrm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QString source, title;
        bool hasText = false;
        // Queued before the key click because F1 opens the help window modally and blocks. The
        // check runs inside that modal run, and close() ends it so keyClick returns.
        QTimer::singleShot(0, [&] {
            auto *help = qobject_cast<THelpFrm *>(QApplication::activeModalWidget());
            QVERIFY(help);
            source = help->browser->source().toLocalFile();
            title = help->windowTitle();
            hasText = !help->browser->toPlainText().trimmed().isEmpty();
            help->close();
        });
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(answers.texts(), QStringList{});
        QVERIFY2(source.endsWith(QStringLiteral("help/index.html")), qPrintable(source));
        QCOMPARE(title, QStringLiteral("帮助"));
        QVERIFY(hasText);
    }

    // F10 (and Alt with a menu's letter) opens the menu bar from the keyboard.
    void f10OpensTheMenuBar()
    {
        TestAccountSet set;
        TMainFrm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_F10);
        // Polled, because the menu bar's activation by F10 may not have been processed when
        // keyClick returns.
        QTRY_VERIFY(w.menuBar()->activeAction());
        QCOMPARE(w.menuBar()->activeAction()->text(), QStringLiteral("业务处理(&B)"));
        // Two Escapes back out of the keyboard-activated menu bar, leaving no popup open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }

    // 关于 names the version and the data folder; its second button opens that folder.
    void aboutNamesVersionAndDataFolder_data()
    {
        QTest::addColumn<int>("button"); // 1 确定, 2 打开数据文件夹
        QTest::addColumn<bool>("opened");
        QTest::newRow("确定 opens nothing") << 1 << false;
        QTest::newRow("打开数据文件夹 opens the data folder") << 2 << true;
    }

    void aboutNamesVersionAndDataFolder()
    {
        QFETCH(int, button);
        QFETCH(bool, opened);
        TestAccountSet set;
        MessageBoxAnswerer answers;
        answers.queueButton(button);
        UrlCatcher catcher;
        // Installed before 关于 is triggered and removed straight afterwards, so later tests keep
        // the default file handler.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        TMainFrm w;
        w.action(QStringLiteral("ATAbout"))->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(answers.calls().size(), 1);
        // 关于 uses the InformActionBox service, whose second button is the one that opens the
        // folder.
        QCOMPARE(answers.calls().constFirst().service, MessageCall::InformActionBox);
        const QString text = answers.lastText();
        QVERIFY2(text.contains(QStringLiteral("Ver4.0")), qPrintable(text));
        // The program version from programVersion() appears beside the fixed "Ver4.0" label.
        QVERIFY2(text.contains(QStringLiteral("程序版本 ") + programVersion()), qPrintable(text));
        // The data folder is shown with the platform's native separators.
        QVERIFY2(text.contains(QDir::toNativeSeparators(set.session().AppDir)), qPrintable(text));
        // Only button 2 asks to open AppDir, as a local file URL; button 1 opens nothing.
        QCOMPARE(catcher.urls, opened ? QList<QUrl>{QUrl::fromLocalFile(set.session().AppDir)} : QList<QUrl>{});
    }
};

VELMORA_TEST(TestMainWindow)
#include "tst_main_window.moc"
