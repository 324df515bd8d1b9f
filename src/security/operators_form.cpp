/*
 * Builds the two operator windows: a list of operators with a toolbar, and an editor that adds
 * operators or changes one. The list keeps the rows ListOperators returns in m_rows and shows them
 * in a read-only, single-selection grid. It reloads both after every editor run or delete, so a
 * grid row index always points into m_rows. Modify and delete first ask ModifyRefusal or
 * DeleteRefusal and stop on a non-empty answer. The editor's confirm sends its fields to
 * AddOperator or ModifyOperator through shown(), so a refused save leaves the typed text in place.
 */
#include "security/operators_form.h"

#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "data/db_error.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Adds a flat, text-only button to the toolbar; the toolbar becomes its parent, so the button is
// deleted with the bar.
QToolButton *toolButton(QToolBar *bar, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

// Refusals of the logic arrive as UserError; they are shown, and the window stays as it was.
template <typename F>
bool shown(F f)
{
    // Only UserError and DbError are caught, and any other exception leaves shown() and reaches
    // its caller. The return value tells the caller whether to go on, as confirm does before its
    // success message.
    try {
        f();
        return true;
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
    return false;
}

} // namespace

TOperinfoFrm::TOperinfoFrm(QWidget *parent) : TRootFrm(parent)
{
    setWindowTitle(QStringLiteral("操作员信息"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(420, 360);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(body());
    TBNew = toolButton(bar, QStringLiteral(" 新增(&N)"));
    TBModify = toolButton(bar, QStringLiteral("修改(&E)"));
    TBDelete = toolButton(bar, QStringLiteral("删除(&D)"));
    TBQuit = toolButton(bar, QStringLiteral("退出(&Q)"));
    // Two columns, number then name, which reload fills in the order of m_rows.
    DBGrid1 = new QTableWidget(0, 2, body());
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("操作员编号"), QStringLiteral("操作员姓名")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(22);
    layout->addWidget(bar);
    layout->addWidget(DBGrid1, 1);
    connect(TBNew, &QToolButton::clicked, this, &TOperinfoFrm::addOperators);
    connect(TBModify, &QToolButton::clicked, this, &TOperinfoFrm::modifySelected);
    connect(TBDelete, &QToolButton::clicked, this, &TOperinfoFrm::deleteSelected);
    connect(TBQuit, &QToolButton::clicked, this, &QDialog::accept);
    // Fills the grid at once, so the window opens with the current operators.
    reload();
}

void TOperinfoFrm::reload()
{
    // The row selected before the refresh, or -1 when there was none.
    const int keep = DBGrid1->currentRow();
    m_rows = ListOperators();
    DBGrid1->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        DBGrid1->setItem(r, 0, new QTableWidgetItem(m_rows[r].userid));
        DBGrid1->setItem(r, 1, new QTableWidgetItem(m_rows[r].username));
    }
    // The old row is clamped into the new range: with keep 5 and three rows left, the cursor goes
    // to row 2, and with keep -1 it goes to row 0. An empty list sets no current cell, so
    // selectedOperator then answers nothing.
    if (!m_rows.isEmpty())
        DBGrid1->setCurrentCell(qBound(0, keep, int(m_rows.size()) - 1), 0);
}

std::optional<OperatorRow> TOperinfoFrm::selectedOperator() const
{
    const int r = DBGrid1->currentRow();
    // currentRow is -1 when nothing is selected; the upper bound keeps the index inside m_rows.
    if (r < 0 || r >= m_rows.size())
        return std::nullopt;
    return m_rows[r];
}

void TOperinfoFrm::addOperators()
{
    // The editor runs modally. reload follows whether or not anything was added, since one New
    // session can add several operators before it closes.
    TNewOperFrm edit(TNewOperFrm::New, OperatorRow(), this);
    edit.exec();
    reload();
}

void TOperinfoFrm::modifySelected()
{
    const auto row = selectedOperator();
    if (!row)
        return;
    // An empty refusal text means the change is allowed; any other text is shown and nothing
    // opens.
    const QString refusal = ModifyRefusal(row->username);
    if (!refusal.isEmpty()) {
        ShowMessageBox(refusal, MessageKind::Information);
        return;
    }
    TNewOperFrm edit(TNewOperFrm::Modify, *row, this);
    edit.exec();
    reload();
}

void TOperinfoFrm::deleteSelected()
{
    const auto row = selectedOperator();
    if (!row)
        return;
    const QString refusal = DeleteRefusal(row->username);
    if (!refusal.isEmpty()) {
        ShowMessageBox(refusal, MessageKind::Information);
        return;
    }
    // Asks for confirmation; any answer other than 1 leaves the operator in place.
    if (ShowMessageBox(OperatorText::AskDelete(), MessageKind::YesNo, 2) != 1)
        return;
    // A refused or failed delete shows its message. reload runs either way and keeps the selection
    // near where it was.
    shown([&] { DeleteOperator(row->userid); });
    reload();
}

TNewOperFrm::TNewOperFrm(Mode mode, const OperatorRow &row, QWidget *parent) : TRootFrm(parent), m_mode(mode), m_row(row)
{
    setWindowTitle(mode == New ? QStringLiteral("新增操作员窗口") : QStringLiteral("修改操作员窗口"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(20, 16, 20, 12);
    auto *fields = new QGridLayout;
    fields->setVerticalSpacing(10);
    Edit1 = new QLineEdit(body());
    Edit2 = new QLineEdit(body());
    Edit3 = new QLineEdit(body());
    // Together, the maximum length and the validator accept up to three digits, and an empty box
    // while typing.
    Edit1->setMaxLength(MaxOperatorNumberLength);
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), Edit1));
    Edit3->setProperty("enterKeepsMeaning", true);
    const QStringList captions{QStringLiteral("操作员编号"), QStringLiteral("操作员姓名"), QStringLiteral("操作员密码")};
    const QList<QLineEdit *> edits{Edit1, Edit2, Edit3};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(captions[i], body());
        label->setBuddy(edits[i]);
        fields->addWidget(label, i, 0);
        fields->addWidget(edits[i], i, 1);
    }
    layout->addLayout(fields);
    if (mode == Modify) {
        auto *hint = new QLabel(QStringLiteral("密码不填则保持原密码。"), body());
        hint->setStyleSheet(QStringLiteral("color: #666;"));
        layout->addWidget(hint);
    }
    btnOk = new QPushButton(QStringLiteral("确定"), body());
    btnCancel = new QPushButton(QStringLiteral("取消"), body());
    // Neither button is a default button, so Enter in the number or name box does not confirm.
    // Only Enter in the password box confirms, through returnPressed.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &TNewOperFrm::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit3, &QLineEdit::returnPressed, this, &TNewOperFrm::confirm);

    // In Modify mode the number is shown but cannot be changed; ModifyOperator is keyed on
    // m_row.userid, not on the box.
    if (mode == Modify) {
        Edit1->setText(row.userid);
        Edit1->setReadOnly(true);
        Edit1->setEnabled(false);
        Edit2->setText(row.username);
        Edit2->setFocus();
    } else {
        Edit1->setFocus();
    }
}

void TNewOperFrm::confirm()
{
    if (m_mode == Modify) {
        const QString password = Edit3->text();
        if (shown([&] {
                // An empty password box passes std::nullopt, which the hint label describes as
                // keeping the stored password. Any typed text, even spaces, is passed on as it
                // stands.
                ModifyOperator(m_row.userid, Edit2->text(), password.isEmpty() ? std::nullopt : std::optional<QString>(password));
            })) {
            ShowMessageBox(OperatorText::ModifySucceeded(), MessageKind::Information);
            accept();
        }
        return;
    }
    // In New mode a refused add returns here with the fields untouched, so they can be corrected
    // and confirmed again.
    if (!shown([&] { AddOperator(Edit1->text(), Edit2->text(), Edit3->text()); }))
        return;
    // Counts only successful adds during this window; added() reads it.
    ++m_added;
    // Answer 1 clears all three boxes and keeps the window open for the next operator; any other
    // answer closes it with accept.
    if (ShowMessageBox(OperatorText::AskContinueAdding(), MessageKind::YesNo) == 1) {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
        Edit1->setFocus();
        return;
    }
    accept();
}

namespace {
// Registers the command AToperator with a factory that opens the operator list modally on the
// given parent.
const FormRegistration operatorsCommand(QStringLiteral("AToperator"), [](QWidget *parent) {
    TOperinfoFrm form(parent);
    form.exec();
});
} // namespace

} // namespace velmora
