/*
 * The account-set picker and the new-account-set form. Each command calls an account_sets
 * function, which reads or writes config.ini, and then mirrors the outcome in the grid. Panel1
 * shows hints and the progress of entering, and every text it shows is kept in m_history.
 * TAccountFrm ends only through done(Entered) or done(EndProgram), because Escape and closing the
 * window are swallowed. TNewAccountFrm passes its two fields to createAccountSet and closes only
 * when that succeeds.
 */
#include "app/account_dialog.h"

#include "app/account_sets.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The button is parented to the bar, shows only its text and gets a tooltip; addWidget places it
// after the buttons already added.
QToolButton *toolButton(QToolBar *bar, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// A fresh QTableWidget has no items, so the first write to a cell has to create one; later writes
// reuse it.
void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

// A cell that never got an item reads as an empty string, so callers can test emptiness without a
// null check.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TAccountFrm::TAccountFrm(QWidget *parent) : TRootFrm(parent)
{
    setWindowTitle(QStringLiteral("请选择账套"));
    // No buttons on the title bar: the dialog closes only through its commands.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(460, 340);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(body());
    TBOk = toolButton(bar, QStringLiteral("确定(&K)"), QStringLiteral("进入账套"));
    TBNew = toolButton(bar, QStringLiteral(" 新增(&S) "), QStringLiteral("建立新的账套"));
    TBSelect = toolButton(bar, QStringLiteral("选择"), QStringLiteral("选择其他账套"));
    TBDelete = toolButton(bar, QStringLiteral("删除(&D)"), QStringLiteral("删除账套"));
    TBQuit = toolButton(bar, QStringLiteral(" 退出(&Q) "), QStringLiteral("退出系统"));
    layout->addWidget(bar);

    // The grid starts with one row, so an empty list still shows one blank row. fillList and
    // selectAccountSetFile fill that row before appending more.
    Grid = new QTableWidget(1, 3, body());
    Grid->setHorizontalHeaderLabels({QString(), QStringLiteral("账套编号"), QStringLiteral("账套名称")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setColumnWidth(0, 14);
    Grid->setColumnWidth(1, 100);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setToolTip(hintText());
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(Grid, 1);

    Panel1 = new QLabel(body());
    Panel1->setStyleSheet(QStringLiteral("color: red; font-weight: bold; padding: 6px;"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(Panel1);
    // The hint followed by "!" is the resting text; it is shown again after an entry attempt that
    // leaves the dialog open.
    setPanel(hintText() + QStringLiteral("!"));

    PopupMenu = new QMenu(this);
    QAction *rename = PopupMenu->addAction(QStringLiteral("改账套名称"));
    connect(rename, &QAction::triggered, this, &TAccountFrm::renameAccountSet);
    // A right click makes the clicked row current before the menu opens, so 改账套名称 acts on that
    // row. A click on empty space keeps the current row.
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTableWidgetItem *item = Grid->itemAt(pos))
            Grid->setCurrentCell(item->row(), 1);
        PopupMenu->exec(Grid->viewport()->mapToGlobal(pos));
    });
    // The extra row and column arguments are dropped; enterAccountSet reads the current row, which
    // the click has already set.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, &TAccountFrm::enterAccountSet);
    connect(TBOk, &QToolButton::clicked, this, &TAccountFrm::enterAccountSet);
    connect(TBQuit, &QToolButton::clicked, this, &TAccountFrm::quit);
    connect(TBNew, &QToolButton::clicked, this, &TAccountFrm::newAccountSet);
    // Called with no file, so the open-file dialog is shown.
    connect(TBSelect, &QToolButton::clicked, this, [this] { selectAccountSetFile(); });
    connect(TBDelete, &QToolButton::clicked, this, &TAccountFrm::deleteAccountSet);
    fillList();
}

QString TAccountFrm::hintText()
{
    return QStringLiteral("双击鼠标进入账套，单击右键改账套名称");
}

void TAccountFrm::setPanel(const QString &text)
{
    Panel1->setText(text);
    // repaint() draws at once. Progress texts arrive while enterAccountSet runs synchronously and
    // the event loop is not turning, so they would otherwise not appear.
    Panel1->repaint();
    m_history.append(text);
}

void TAccountFrm::fillList()
{
    ClearGrid(Grid);
    QList<AccountSetEntry> entries;
    // A config.ini that cannot be read is reported, and the grid keeps no entries.
    try {
        entries = ConfigIni(ConfigIni::pathIn(session().AppDir)).accountSets();
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
    // The first entry goes into row 0 while its code cell is empty, and each later entry appends a
    // row. For example, three entries on the one-row grid end as three rows, with the last one
    // current.
    for (const AccountSetEntry &e : entries) {
        if (!cell(Grid, 0, 1).isEmpty())
            Grid->setRowCount(Grid->rowCount() + 1);
        const int row = Grid->rowCount() - 1;
        Grid->setCurrentCell(row, 1);
        setCell(Grid, row, 1, e.code);
        setCell(Grid, row, 2, e.name);
    }
}

QString TAccountFrm::currentCode() const
{
    const int row = Grid->currentRow();
    // No current row gives an empty code, which every command treats as nothing selected.
    return row < 0 ? QString() : cell(Grid, row, 1);
}

void TAccountFrm::enterAccountSet()
{
    const QString code = currentCode();
    if (code.isEmpty()) {
        ShowMessageBox(QStringLiteral("不能选择空账套，请新建或选择其他非空账套！"), MessageKind::Information);
        return;
    }
    // The window is disabled while the synchronous entry runs, so no second command can start. It
    // is enabled again before any result is shown.
    setEnabled(false);
    // The file may only be out of reach for now (a removable disk, a network share not yet mounted):
    // its entry goes only when the user says so.
    bool removalAgreed = false;
    // Progress texts go to Panel1. The question callback records the answer (1 counts as yes),
    // which lets the Missing case tell a declined removal from a removal whose save failed.
    const EnterResult r = velmora::enterAccountSet(
        session(), code, [this](const QString &text) { setPanel(text); },
        [&removalAgreed](const QString &question) {
            removalAgreed = ShowMessageBox(question, MessageKind::YesNo, 2) == 1;
            return removalAgreed;
        });
    setEnabled(true);
    switch (r.status) {
    // Notices come first, then the damage warning as a Stop box, and only then does the dialog
    // close with Entered.
    case EnterStatus::Entered:
        for (const QString &notice : r.notices)
            ShowMessageBox(notice, MessageKind::Information);
        if (!r.warning.isEmpty())
            ShowMessageBox(r.warning, MessageKind::Stop);
        done(Entered);
        return;
    case EnterStatus::Missing:
        // If the entries were removed, the grid row goes too. If the user declined, only the hint
        // is restored.
        if (r.entriesRemoved)
            DeleteGridRow(Grid);
        else if (removalAgreed)
            ShowMessageBox(r.fullText(), MessageKind::Stop); // config.ini could not be written
        else
            setPanel(hintText() + QStringLiteral("!"));
        return;
    // A failed initialisation ends the program: the caller sees EndProgram from exec().
    case EnterStatus::InitFailed:
        ShowMessageBox(r.fullText(), MessageKind::Information);
        done(EndProgram);
        return;
    case EnterStatus::EmptyCode: ShowMessageBox(r.message, MessageKind::Information); return;
    // These failures leave the list as it is, so the user can pick another set or try again.
    case EnterStatus::ServerUnreachable:
    case EnterStatus::NotADatabase:
    case EnterStatus::ConfigUnreadable:
    case EnterStatus::Unreadable:
        ShowMessageBox(r.fullText(), MessageKind::Stop);
        setPanel(hintText() + QStringLiteral("!"));
        return;
    }
}

void TAccountFrm::renameAccountSet()
{
    const int row = Grid->currentRow();
    const QString code = currentCode();
    // No row selected, or a row with no code, does nothing.
    if (row < 0 || code.isEmpty())
        return;
    const QString name = AskText(QStringLiteral("请输入账套名称:"));
    // Cancel (and an empty answer) keeps the name: a dismissed question must not wipe it.
    if (name.isEmpty())
        return;
    // config.ini is saved before the cell changes, so the grid never shows a name that was not
    // stored.
    const AccountSetResult r = velmora::renameAccountSet(session().AppDir, code, name);
    if (!r.ok) {
        if (!r.message.isEmpty())
            ShowMessageBox(r.message, MessageKind::Stop);
        return;
    }
    setCell(Grid, row, 2, name);
}

void TAccountFrm::newAccountSet()
{
    // The form is modal. The list is reloaded from config.ini afterwards, whether or not anything
    // was saved.
    TNewAccountFrm form(this);
    form.exec();
    fillList();
}

void TAccountFrm::selectAccountSetFile(const QString &chosen)
{
    QString file = chosen;
    // A file passed in by the caller skips the dialog.
    if (file.isEmpty())
        file = QFileDialog::getOpenFileName(this, QStringLiteral("选择账套"), session().dataDir(), QStringLiteral("账套文件 (*.db)"));
    if (file.isEmpty())
        return;
    const QString code = accountCodeOfFile(file);
    // A file without ".db" in its name, or one whose code is already listed, is ignored with no
    // message.
    if (code.isEmpty() || isAccountSetListed(session().AppDir, code))
        return;
    // The answer is passed on as it is: here an empty name is not refused.
    const QString name = AskText(QStringLiteral("请输入账套名称:"));
    const AccountSetResult r = addAccountSetFile(session().AppDir, file, name);
    if (!r.ok) {
        if (!r.message.isEmpty())
            ShowMessageBox(r.message, MessageKind::Information);
        return;
    }
    // The same first-row rule as fillList. The code returned in the result is preferred over the
    // one read from the file name.
    if (!cell(Grid, 0, 1).isEmpty())
        Grid->setRowCount(Grid->rowCount() + 1);
    const int row = Grid->rowCount() - 1;
    setCell(Grid, row, 1, r.code.isEmpty() ? code : r.code);
    setCell(Grid, row, 2, name);
    Grid->setCurrentCell(row, 1);
}

void TAccountFrm::deleteAccountSet()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    // Nothing changes unless the user confirms with 1.
    if (ShowMessageBox(QStringLiteral("真的删除套账【") + code + QStringLiteral("】吗？"), MessageKind::YesNo, 2) != 1)
        return;
    // The grid row is removed only after config.ini has been saved.
    const AccountSetResult r = removeAccountSetEntries(session().AppDir, code);
    if (!r.ok) {
        if (!r.message.isEmpty())
            ShowMessageBox(r.message, MessageKind::Stop);
        return;
    }
    DeleteGridRow(Grid);
}

void TAccountFrm::quit()
{
    // EndProgram is 2, so exec() returns 2 to the caller.
    done(EndProgram);
}

// This replaces QDialog's reject, which Escape calls, so quit() and done() are the only ways out.
void TAccountFrm::reject()
{
    // Escape does not close the dialog; 退出 does.
}

// done() hides the dialog without sending a close event, so the commands still end it.
void TAccountFrm::closeEvent(QCloseEvent *event)
{
    // Alt+F4 is swallowed.
    event->ignore();
}

TNewAccountFrm::TNewAccountFrm(QWidget *parent) : TRootFrm(parent)
{
    setWindowTitle(QStringLiteral("新建账套"));
    // Unlike the picker, this form keeps its close button, and closing it rejects.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(body());
    TBSave = toolButton(bar, QStringLiteral(" 保存(&S) "), QStringLiteral("保存"));
    TBPrint = toolButton(bar, QStringLiteral("打印(&P)"), QStringLiteral("打印"));
    TBQuit = toolButton(bar, QStringLiteral("退出(&Q)"), QStringLiteral("退出"));
    // Action 1 belongs to the second widget added, TBPrint. Hiding the action hides the button.
    bar->actions().at(1)->setVisible(false);
    layout->addWidget(bar);
    auto *panel = new QWidget(body());
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(24, 16, 24, 16);
    edtName = new QLineEdit(panel);
    edtRemark = new QLineEdit(panel);
    form->addRow(QStringLiteral("账套名称:"), edtName);
    form->addRow(QStringLiteral("备    注:"), edtRemark);
    layout->addWidget(panel, 1);
    resize(360, 160);
    connect(TBSave, &QToolButton::clicked, this, &TNewAccountFrm::save);
    connect(TBQuit, &QToolButton::clicked, this, &QDialog::reject);
    edtName->setFocus();
}

void TNewAccountFrm::save()
{
    // The message is shown on success and on failure. Only success closes the form; otherwise
    // focus returns to the name for correction.
    const AccountSetResult r = createAccountSet(session().AppDir, edtName->text(), edtRemark->text());
    if (!r.message.isEmpty())
        ShowMessageBox(r.message, MessageKind::Information);
    if (r.ok) {
        accept();
        return;
    }
    edtName->setFocus();
}

} // namespace velmora
