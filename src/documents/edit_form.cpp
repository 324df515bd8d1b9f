/*
 * Provides the entry window that every document kind shares. The constructor builds the tool bar,
 * the content area and four status panels from the session's current function. Subclasses then
 * create their controls and bind each one to a header field with bindField, which keeps m_fields
 * in column order. On the first show, prepare fills defaults, loads the header from the browser
 * list's current row unless the mode is 1, and records the saved state. SaveDocument gathers the
 * controls into a Document, checks it, asks any stock questions and stores it; it then writes the
 * result back to the controls and the list row and records the new saved state that
 * hasUnsavedChanges compares against.
 */
#include "documents/edit_form.h"

#include "app/clock.h"
#include "app/input_method_widget.h"
#include "app/message_box_dialog.h"
#include "app/print_button_widget.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "app/text_format.h"
#include "data/lookup_lists.h"
#include "data/row_sinks.h"
#include "documents/document_kinds.h"
#include "documents/document_print_hook.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// PickList is tested first, then QLineEdit, then QDateEdit, whose date comes back through
// formatDate; any other widget yields an empty string.
QString controlText(const QWidget *w)
{
    if (auto *pick = qobject_cast<const PickList *>(w))
        return pick->text();
    if (auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (auto *date = qobject_cast<const QDateEdit *>(w))
        return formatDate(date->date());
    return QString();
}

// The counterpart of controlText: for a date control, text that parseDate cannot read leaves the
// current date unchanged, and widgets of any other type are ignored.
void setControlText(QWidget *w, const QString &text)
{
    if (auto *pick = qobject_cast<PickList *>(w)) {
        pick->setText(text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(text);
    } else if (auto *date = qobject_cast<QDateEdit *>(w)) {
        const QDate d = parseDate(text);
        if (d.isValid())
            date->setDate(d);
    }
}

// These are the header fields that FillPickLists and clearForNext reset to "0".
bool isAmountField(HeaderField f)
{
    return f == HeaderField::Amount || f == HeaderField::Total || f == HeaderField::Settled;
}

} // namespace

// ---- TEditFrm -----------------------------------------------------------------------------------

TEditFrm::TEditFrm(QWidget *parent) : TRootFrm(parent)
{
    // Only the kind code is kept from this read; prepare reads the caption and the edit mode again
    // on the first show.
    const CurrentFunctionRecord &f = session().CurrentFunction;
    m_code = f.code;
    setWindowTitle(f.caption);
    setObjectName(QStringLiteral("TEditFrm"));

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar = new QToolBar(body());
    toolBar->setMovable(false);
    TBSave = new QToolButton(toolBar);
    TBSave->setObjectName(QStringLiteral("TBSave"));
    TBSave->setText(QStringLiteral(" 保存(&S) "));
    TBSave->setIcon(QIcon(QStringLiteral(":/icons/purchase.png")));
    TBSave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBQuit = new QToolButton(toolBar);
    TBQuit->setObjectName(QStringLiteral("TBQuit"));
    TBQuit->setText(QStringLiteral(" 退出(&Q) "));
    TBQuit->setIcon(QIcon(QStringLiteral(":/icons/quit.png")));
    TBQuit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolBar->addWidget(TBSave);
    // The menu's choice reaches PrintDocument as its mode argument.
    TBPrint = newPrintButton(this, toolBar, QStringLiteral(" 打印(&P) "), QStringLiteral("打印(&P)"), QStringLiteral("报表设计(&D)"),
                             [this](int mode) { PrintDocument(mode); });
    TBPrint->setIcon(QIcon(QStringLiteral(":/icons/goods_detail.png")));
    toolBar->addWidget(TBQuit);
    layout->addWidget(toolBar);
    m_content = new QWidget(body());
    layout->addWidget(m_content, 1);

    // Panel 2 gets stretch 3 and the others 1; askStockQuestions writes its shortage text into
    // panel 2.
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(StatusBar);
        m_status.append(panel);
        StatusBar->addWidget(panel, i == 2 ? 3 : 1);
    }

    // The lambda keeps the clicked signal's checked flag from reaching SaveDocument's quiet
    // parameter.
    connect(TBSave, &QToolButton::clicked, this, [this] { SaveDocument(); });
    connect(TBQuit, &QToolButton::clicked, this, &TEditFrm::quit);
}

TEditFrm::~TEditFrm() = default;

void TEditFrm::PrintDocument(int mode)
{
    // Only what has been stored can be printed: the number in EdtID, which SaveDocument fills
    // after a successful store. A missing EdtID or a blank number shows the message and stops.
    const QString id = EdtID ? EdtID->text().trimmed() : QString();
    if (id.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有数据，不能进行此操作！"), MessageKind::Information);
        return;
    }
    printStoredDocument(this, id, mode);
}

Session &TEditFrm::s() const
{
    return session();
}

int TEditFrm::editMode() const
{
    return session().CurrentFunction.editMode;
}

// A negative index from FindByCode becomes nullptr, which callers treat as no list to update.
RowSink *TEditFrm::rowSink() const
{
    RowSinks &sinks = session().rowSinks();
    const int i = sinks.FindByCode(m_code);
    return i < 0 ? nullptr : &sinks.Items(i);
}

// The tag is the header column of this field for the kind, and it is also set as the control's
// "tag" property. Sorting after every append keeps m_fields in tag order whatever order the kind
// binds in; for example, tags bound as 3, 1, 2 are walked as 1, 2, 3 by HeaderRecord,
// LoadHeaderFromList and gatherDocument.
void TEditFrm::bindField(QWidget *control, HeaderField field)
{
    const int tag = headerColumnOf(m_code, field);
    Q_ASSERT(tag > 0);
    control->setProperty("tag", tag);
    m_fields.append({tag, control, field});
    std::sort(m_fields.begin(), m_fields.end(), [](const Bound &a, const Bound &b) { return a.tag < b.tag; });
}

// This is a linear search that returns the first control bound to the field. It returns nullptr
// when the kind has no such field, which makes fieldText return empty and setFieldText do nothing.
QWidget *TEditFrm::fieldControl(HeaderField field) const
{
    for (const Bound &b : m_fields) {
        if (b.field == field)
            return b.control;
    }
    return nullptr;
}

QWidget *TEditFrm::taggedControl(int tag) const
{
    for (const Bound &b : m_fields) {
        if (b.tag == tag)
            return b.control;
    }
    return nullptr;
}

// The base proposal copies only the partner; the method is virtual, so a kind can fill more.
void TEditFrm::fillProposal(const Document &doc)
{
    setFieldText(HeaderField::Partner, doc.partner);
}

QString TEditFrm::fieldText(HeaderField field) const
{
    const QWidget *w = fieldControl(field);
    return w ? controlText(w) : QString();
}

void TEditFrm::setFieldText(HeaderField field, const QString &text)
{
    if (QWidget *w = fieldControl(field))
        setControlText(w, text);
}

PickList *TEditFrm::newPickList(QWidget *parent, LookupList *list)
{
    auto *p = new PickList(parent);
    if (list)
        p->bindList(list);
    return p;
}

// A read-only edit also gets NoFocus, so it lacks Tab focus and focusNextField passes over it.
QLineEdit *TEditFrm::newEdit(QWidget *parent, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    if (readOnly) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setStyleSheet(QStringLiteral("QLineEdit { background: #f0efe6; }"));
    }
    return e;
}

// An amount is a plain edit aligned right, with a hint for formatted numbers.
QLineEdit *TEditFrm::newAmountEdit(QWidget *parent, bool readOnly)
{
    QLineEdit *e = newEdit(parent, readOnly);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return e;
}

QLabel *TEditFrm::newTitle(QWidget *parent)
{
    auto *l = new QLabel(parent);
    QFont f = l->font();
    f.setPointSize(16);
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: #c00000;"));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The label goes in the given column and the control in the next one, spanning span columns; a
// kind can later find the label at (row, column).
void TEditFrm::addLabelled(QGridLayout *layout, int row, int column, const QString &label, QWidget *control, int span)
{
    auto *l = new QLabel(label, layout->parentWidget());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(control);
    layout->addWidget(l, row, column);
    layout->addWidget(control, row, column + 1, 1, span);
}

// A kind must call this before bindField and setTabOrder, which use the pointers created here. The
// handler pick list draws on the session's handler list.
void TEditFrm::createCommonFields(QWidget *parent)
{
    titleLabel = newTitle(parent);
    EdtID = newEdit(parent, true);
    EdtID->setObjectName(QStringLiteral("EdtID"));
    dtTradeDate = new QDateEdit(parent);
    dtTradeDate->setObjectName(QStringLiteral("dtTradeDate"));
    dtTradeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtTradeDate->setCalendarPopup(true);
    // Tab (and so Enter) leaves the date at once instead of walking through year, month and day.
    dtTradeDate->installEventFilter(this);
    cbMaker = newPickList(parent, &session().lists().handlers);
    cbMaker->setObjectName(QStringLiteral("cbMaker"));
    edtRemark = newEdit(parent);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    edtOperator = newEdit(parent, true);
    edtOperator->setObjectName(QStringLiteral("edtOperator"));
}

bool TEditFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dtTradeDate && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Both Backtab and Tab with Shift move backwards. Ctrl+Tab falls through to the default
        // handling.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
            focusNextField(dtTradeDate, k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return TRootFrm::eventFilter(watched, event);
}

// The walk is limited to 500 steps and also stops if the chain ends or comes back to the start. It
// gives focus to the first widget of this window that accepts Tab focus, is enabled, is visible
// and has no focus proxy.
void TEditFrm::focusNextField(QWidget *from, bool backwards)
{
    QWidget *w = from;
    for (int guard = 0; guard < 500; ++guard) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from)
            return;
        if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) && !w->focusProxy()) {
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

void TEditFrm::showEvent(QShowEvent *event)
{
    // prepare calls virtual hooks, so it runs here on the first show rather than in the base
    // constructor, where only the base versions would run.
    if (!m_prepared) {
        m_prepared = true;
        prepare();
    }
    TRootFrm::showEvent(event);
}

void TEditFrm::prepare()
{
    // Mode 1 (a new document) keeps today's date and an empty header. Other modes load the
    // selected list row, which also overwrites the date. Mode 3 disables Save, which both
    // SaveDocument and hasUnsavedChanges check.
    dtTradeDate->setDate(today());
    const QString caption = session().CurrentFunction.caption;
    setWindowTitle(caption);
    if (titleLabel)
        titleLabel->setText(caption);
    FillPickLists();
    if (editMode() != 1) {
        LoadHeaderFromList();
        afterHeaderLoaded();
    }
    if (editMode() == 3)
        TBSave->setEnabled(false);
    applyInputMethod(this, session().ImeName);
    if (editMode() == 1 && firstField)
        firstField->setFocus();
    // Recording the state last means the defaults and the loaded row do not count as changes made
    // by the user.
    markSaved();
}

void TEditFrm::markSaved()
{
    // The snapshot is the enteredState of the gathered document, header and lines together.
    m_savedState = enteredState(gatherDocument());
    markUnchanged();
}

bool TEditFrm::hasUnsavedChanges() const
{
    // A document shown for viewing cannot be saved, so it has nothing to lose.
    return m_prepared && !m_closed && TBSave->isEnabled() && enteredState(gatherDocument()) != m_savedState;
}

void TEditFrm::reject()
{
    // When confirmClose refuses, returning here keeps the window open.
    if (!confirmClose())
        return;
    TRootFrm::reject();
}

void TEditFrm::FillPickLists()
{
    // The current operator fills both the operator box and the default handler.
    const QString op = session().CurrentOperator;
    edtOperator->setText(op);
    cbMaker->setText(op);
    LookupList &handlers = session().lists().handlers;
    // Saving a document then creates the operator as a handler.
    if (!op.isEmpty() && handlers.IndexOfName(op) < 0)
        handlers.AddPending(op);
    for (const Bound &b : m_fields) {
        if (isAmountField(b.field))
            setControlText(b.control, QStringLiteral("0"));
    }
}

void TEditFrm::LoadHeaderFromList()
{
    // The method does nothing for a new document, without a sink or its grid, or when no row is
    // current. Otherwise it copies cell (row, tag) into each bound control.
    if (editMode() == 1)
        return;
    RowSink *sink = rowSink();
    if (!sink || !sink->grid)
        return;
    const int row = sink->grid->currentRow();
    if (row < 0)
        return;
    for (const Bound &b : m_fields)
        setControlText(b.control, sink->grid->cell(row, b.tag));
}

// The values come one per bound control in tag order, matching the columns that LoadHeaderFromList
// reads.
QStringList TEditFrm::HeaderRecord() const
{
    QStringList values;
    for (const Bound &b : m_fields)
        values.append(controlText(b.control));
    return values;
}

void TEditFrm::PutHeaderToList()
{
    if (RowSink *sink = rowSink())
        sink->NewData(HeaderRecord());
}

Document TEditFrm::gatherDocument() const
{
    Document d;
    d.code = m_code;
    for (const Bound &b : m_fields) {
        // The date is taken as a QDate directly from the control instead of through its formatted
        // text; every other field goes through controlText. Lines come from the gatherLines hook.
        if (b.field == HeaderField::Date)
            d.date = static_cast<QDateEdit *>(b.control)->date();
        else
            d.setHeaderText(b.field, controlText(b.control));
    }
    gatherLines(d);
    return d;
}

void TEditFrm::showHeader(const Document &doc)
{
    // The date is left alone, and only controls whose text differs are rewritten.
    for (const Bound &b : m_fields) {
        if (b.field == HeaderField::Date)
            continue;
        const QString text = doc.headerText(b.field);
        if (controlText(b.control) != text)
            setControlText(b.control, text);
    }
}

void TEditFrm::leaveFocusedPickList()
{
    // The walk climbs from the focused widget through its parents and stops at the first PickList,
    // or at this form. That pick list's popup is closed and its typed name is accepted before the
    // document is gathered.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto *pick = qobject_cast<PickList *>(w)) {
            pick->hidePopup();
            pick->acceptNewName();
            return;
        }
        if (w == this)
            return;
    }
}

void TEditFrm::focusRefusal(const CheckResult &result)
{
    QWidget *target = nullptr;
    // Each check focus hint maps to the control of its header field; a hint without a bound
    // control leaves the focus where it is.
    switch (result.focus) {
    case CheckFocus::Partner: target = fieldControl(HeaderField::Partner); break;
    case CheckFocus::Type: target = fieldControl(HeaderField::Type); break;
    case CheckFocus::Handler: target = fieldControl(HeaderField::Handler); break;
    case CheckFocus::Warehouse: target = fieldControl(HeaderField::Warehouse); break;
    case CheckFocus::Reason: target = fieldControl(HeaderField::Reason); break;
    default: break;
    }
    if (target)
        target->setFocus();
}

bool TEditFrm::askStockQuestions(const CheckResult &result)
{
    for (const StockQuestion &q : result.stock) {
        // Enough clears panel 2, and Short also writes the question there. Every question that is
        // not Enough is asked, and the first No cancels the save.
        if (q.state == StockState::Enough) {
            m_status[2]->clear();
            continue;
        }
        if (q.state == StockState::Short)
            m_status[2]->setText(q.text);
        if (!AskYesNoInfo(q.text, false))
            return false;
    }
    return true;
}

void TEditFrm::clearForNext()
{
    // The next document is usually the same clerk's: the handler stays, as the date does.
    const QString handler = cbMaker->text();
    // ClearInputs empties the form; after that the handler is restored, amounts are set back to
    // "0" and the operator is refilled.
    ClearInputs(this);
    cbMaker->setText(handler);
    for (const Bound &b : m_fields) {
        if (isAmountField(b.field))
            setControlText(b.control, QStringLiteral("0"));
    }
    edtOperator->setText(session().CurrentOperator);
}

bool TEditFrm::SaveDocument(bool quiet)
{
    // When Save is disabled, for example in mode 3, the method returns false before anything is
    // gathered.
    if (!TBSave->isEnabled())
        return false;
    leaveFocusedPickList();
    if (!prepareSave())
        return false;
    Document doc = gatherDocument();
    // The check can fill in the document itself (operator, blank numbers as "0"), so header and
    // lines are shown back before any refusal is reported.
    const CheckResult check = checkDocument(s(), doc);
    showHeader(doc);
    showLines(doc);
    if (!check.passed()) {
        ShowMessageBox(check.message, MessageKind::Information);
        focusRefusal(check);
        return false;
    }
    if (!askStockQuestions(check))
        return false;

    const int mode = editMode();
    // A failed store reports its full message and leaves the saved state as it was, so the work
    // still counts as unsaved.
    const SaveResult result = storeDocument(s(), doc, mode);
    if (!result.ok) {
        ShowMessageBox(result.fullMessage(), MessageKind::Information);
        return false;
    }
    // The logic has committed: the list row and the question come after, so no other client waits on them.
    EdtID->setText(result.id);
    showHeader(doc);
    showLines(doc);
    PutHeaderToList();
    // For a new document, answer 1 to the question clears the form for the next one. Otherwise,
    // and always for a quiet save, the form switches to mode 2 and clears the sink's appendRow
    // flag, so later saves go to the stored document.
    if (mode == 1) {
        if (!quiet && ShowMessageBox(result.message, MessageKind::YesNo) == 1) {
            clearForNext();
            if (firstField)
                firstField->setFocus();
        } else {
            session().CurrentFunction.editMode = 2;
            if (RowSink *sink = rowSink())
                sink->appendRow = false;
        }
    } else if (!quiet) {
        ShowMessageBox(result.message, MessageKind::Information);
    }
    // Recording the state after the write-back means the stored result counts as unchanged.
    markSaved();
    return true;
}

void TEditFrm::quit()
{
    close();
}

void TEditFrm::done(int result)
{
    // m_closed makes closing and discardPendingNames run once even if done is reached again; it
    // also makes hasUnsavedChanges report nothing from then on.
    if (!m_closed) {
        m_closed = true;
        closing();
        discardPendingNames(session().lists(), m_code);
    }
    TRootFrm::done(result);
}

// ---- TSingleFrm ---------------------------------------------------------------------------------

TSingleFrm::TSingleFrm(QWidget *parent) : TEditFrm(parent)
{
    // Panel1 fills the content area, and each kind lays out its controls on it.
    auto *layout = new QVBoxLayout(content());
    Panel1 = new QWidget(content());
    layout->addWidget(Panel1);
}

} // namespace velmora
