#include "documents/edit_form.h"

#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"

#include "app/clock.h"
#include "app/grid_layout_widget.h"
#include "app/input_method_widget.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "app/text_format.h"
#include "data/lookup_lists.h"
#include "data/row_sinks.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString *documentField(Document &d, HeaderField f)
{
    switch (f) {
    case HeaderField::Id: return &d.id;
    case HeaderField::Voucher: return &d.voucher;
    case HeaderField::Partner: return &d.partner;
    case HeaderField::Type: return &d.type;
    case HeaderField::Amount: return &d.amount;
    case HeaderField::Total: return &d.total;
    case HeaderField::Settled: return &d.settled;
    case HeaderField::Handler: return &d.handler;
    case HeaderField::Purpose: return &d.purpose;
    case HeaderField::Remark: return &d.remark;
    case HeaderField::Operator: return &d.operatorName;
    case HeaderField::Date: return nullptr;
    }
    return nullptr;
}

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

bool isAmountField(HeaderField f)
{
    return f == HeaderField::Amount || f == HeaderField::Total || f == HeaderField::Settled;
}

} // namespace

// ---- TEditFrm -----------------------------------------------------------------------------------

TEditFrm::TEditFrm(QWidget *parent)
    : TRootFrm(parent)
{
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
    TBPrint = newPrintButton(this, toolBar, QStringLiteral(" 打印(&P) "), QStringLiteral("打印(&P)"), QStringLiteral("报表设计(&D)"),
                             [this](int mode) { PrintDocument(mode); });
    TBPrint->setIcon(QIcon(QStringLiteral(":/icons/goods_detail.png")));
    toolBar->addWidget(TBQuit);
    layout->addWidget(toolBar);
    m_content = new QWidget(body());
    layout->addWidget(m_content, 1);

    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(StatusBar);
        m_status.append(panel);
        StatusBar->addWidget(panel, i == 2 ? 3 : 1);
    }

    connect(TBSave, &QToolButton::clicked, this, [this] { SaveDocument(); });
    connect(TBQuit, &QToolButton::clicked, this, &TEditFrm::quit);
}

TEditFrm::~TEditFrm() = default;

void TEditFrm::PrintDocument(int mode)
{
    const QString id = EdtID ? EdtID->text().trimmed() : QString();
    if (id.isEmpty()) {
        ShowMessageBox(QStringLiteral("没有数据，不能进行此操作！"), 1);
        return;
    }
    reports::DocumentPrint p;
    try {
        p = reports::documentPrint(s().AdoConn, id);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), 1);
        return;
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), 2);
        return;
    }
    if (mode == 2)
        ShowTemplateDesign(this, p.templateName, p.data);
    else
        ShowPrintPreview(this, p.templateName, p.data);
}

Session &TEditFrm::s() const
{
    return session();
}

int TEditFrm::editMode() const
{
    return session().CurrentFunction.editMode;
}

RowSink *TEditFrm::rowSink() const
{
    RowSinks &sinks = session().rowSinks();
    const int i = sinks.FindByCode(m_code);
    return i < 0 ? nullptr : &sinks.Items(i);
}

void TEditFrm::bindField(QWidget *control, int tag, HeaderField field)
{
    control->setProperty("tag", tag);
    m_fields.append({tag, control, field});
    std::sort(m_fields.begin(), m_fields.end(), [](const Bound &a, const Bound &b) { return a.tag < b.tag; });
}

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

void TEditFrm::addLabelled(QGridLayout *layout, int row, int column, const QString &label, QWidget *control, int span)
{
    auto *l = new QLabel(label, layout->parentWidget());
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(control);
    layout->addWidget(l, row, column);
    layout->addWidget(control, row, column + 1, 1, span);
}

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
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & Qt::ControlModifier)) {
            focusNextField(dtTradeDate, k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return TRootFrm::eventFilter(watched, event);
}

void TEditFrm::focusNextField(QWidget *from, bool backwards)
{
    QWidget *w = from;
    for (int guard = 0; guard < 500; ++guard) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from)
            return;
        if (w->window() == this && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)
            && !w->focusProxy()) {
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

void TEditFrm::showEvent(QShowEvent *event)
{
    if (!m_prepared) {
        m_prepared = true;
        prepare();
    }
    TRootFrm::showEvent(event);
}

void TEditFrm::prepare()
{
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
    markSaved();
}

void TEditFrm::markSaved()
{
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
    if (!confirmClose())
        return;
    TRootFrm::reject();
}

void TEditFrm::FillPickLists()
{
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
        if (b.field == HeaderField::Date) {
            d.date = static_cast<QDateEdit *>(b.control)->date();
        } else if (QString *target = documentField(d, b.field)) {
            *target = controlText(b.control);
        }
    }
    gatherLines(d);
    return d;
}

void TEditFrm::showHeader(const Document &doc)
{
    Document copy = doc;
    for (const Bound &b : m_fields) {
        if (b.field == HeaderField::Date)
            continue;
        if (QString *source = documentField(copy, b.field)) {
            if (controlText(b.control) != *source)
                setControlText(b.control, *source);
        }
    }
}

void TEditFrm::leaveFocusedPickList()
{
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
    switch (result.focus) {
    case CheckFocus::Partner: target = fieldControl(HeaderField::Partner); break;
    case CheckFocus::Type: target = fieldControl(HeaderField::Type); break;
    case CheckFocus::Handler: target = fieldControl(HeaderField::Handler); break;
    default: break;
    }
    if (target)
        target->setFocus();
}

bool TEditFrm::askStockQuestions(const CheckResult &result)
{
    for (const StockQuestion &q : result.stock) {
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
    if (!TBSave->isEnabled())
        return false;
    leaveFocusedPickList();
    if (!prepareSave())
        return false;
    Document doc = gatherDocument();
    const CheckResult check = checkDocument(s(), doc);
    showHeader(doc);
    showLines(doc);
    if (!check.passed()) {
        ShowMessageBox(check.message, 1);
        focusRefusal(check);
        return false;
    }
    if (!askStockQuestions(check))
        return false;

    const int mode = editMode();
    const SaveResult result = saveDocument(s(), doc, mode);
    if (!result.ok) {
        ShowMessageBox(result.fullMessage(), 1);
        return false;
    }
    // The logic has committed: the list row and the question come after, so no other client waits on them.
    EdtID->setText(result.id);
    showHeader(doc);
    showLines(doc);
    PutHeaderToList();
    if (mode == 1) {
        if (!quiet && ShowMessageBox(result.message, 5) == 1) {
            clearForNext();
            if (firstField)
                firstField->setFocus();
        } else {
            session().CurrentFunction.editMode = 2;
            if (RowSink *sink = rowSink())
                sink->appendRow = false;
        }
    } else if (!quiet) {
        ShowMessageBox(result.message, 1);
    }
    markSaved();
    return true;
}

void TEditFrm::quit()
{
    close();
}

void TEditFrm::done(int result)
{
    if (!m_closed) {
        m_closed = true;
        closing();
        discardPending(session().lists(), m_code);
    }
    TRootFrm::done(result);
}

// ---- TSingleFrm ---------------------------------------------------------------------------------

TSingleFrm::TSingleFrm(QWidget *parent)
    : TEditFrm(parent)
{
    auto *layout = new QVBoxLayout(content());
    Panel1 = new QWidget(content());
    layout->addWidget(Panel1);
}

// ---- the line grid's cell editors ---------------------------------------------------------------

// Number cells take only digits, "-" and "."; every key press reaches the cell at once, so the totals
// follow the typing. Enter and Tab leave the cell for the next one.
class LineCellDelegate : public QStyledItemDelegate
{
public:
    explicit LineCellDelegate(TMultiFrm *form)
        : QStyledItemDelegate(form), m_form(form)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() == 0 || m_form->isPickColumn(index.column()))
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (m_form->isNumericColumn(index.column())) {
            editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), editor));
            editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
            editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        auto *self = const_cast<LineCellDelegate *>(this);
        connect(editor, &QLineEdit::textEdited, self, [self, editor] { Q_EMIT self->commitData(editor); });
        self->m_editing = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Only once: later writes come from the editor itself.
        if (editor->property("filled").toBool())
            return;
        editor->setProperty("filled", true);
        static_cast<QLineEdit *>(editor)->setText(index.data().toString());
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        const_cast<LineCellDelegate *>(this)->m_editing = QPersistentModelIndex();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    bool isEditing(int row, int column) const
    {
        return m_editing.isValid() && m_editing.row() == row && m_editing.column() == column;
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Text a number cell refuses is named in the status bar instead of vanishing without a word.
        if (m_editing.isValid() && m_form->isNumericColumn(m_editing.column())) {
            if (event->type() == QEvent::KeyPress)
                m_form->reportTyped(m_editing.column(), static_cast<QKeyEvent *>(event)->text());
            else if (event->type() == QEvent::InputMethod)
                m_form->reportTyped(m_editing.column(), static_cast<QInputMethodEvent *>(event)->commitString());
        }
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            auto *editor = qobject_cast<QWidget *>(object);
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            const int key = k->key();
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
                if (ctrl && key == Qt::Key_Return)
                    return QStyledItemDelegate::eventFilter(object, event);
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                const bool backwards = key == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                if (ctrl && key != Qt::Key_Return)
                    m_form->leaveGrid(backwards);
                else
                    m_form->advance(backwards, true, key == Qt::Key_Return || key == Qt::Key_Enter);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TMultiFrm *m_form;
    QPersistentModelIndex m_editing;
};

// ---- TMultiFrm ----------------------------------------------------------------------------------

TMultiFrm::TMultiFrm(QWidget *parent)
    : TEditFrm(parent)
{
    auto *layout = new QVBoxLayout(content());
    layout->setContentsMargins(6, 4, 6, 4);
    PlHead = new QWidget(content());
    PlHead->setObjectName(QStringLiteral("PlHead"));
    PlDetail = new QWidget(content());
    PlDetail->setObjectName(QStringLiteral("PlDetail"));
    PlFooter = new QWidget(content());
    PlFooter->setObjectName(QStringLiteral("PlFooter"));
    layout->addWidget(PlHead);
    layout->addWidget(PlDetail, 1);
    layout->addWidget(PlFooter);
    edtTotal = newAmountEdit(PlFooter, true);
    edtTotal->setObjectName(QStringLiteral("edtTotal"));
    edtUsages = newEdit(PlHead);
    edtUsages->setObjectName(QStringLiteral("edtUsages"));
    PlHead->installEventFilter(this);
    PlFooter->installEventFilter(this);
}

TMultiFrm::~TMultiFrm() = default;

void TMultiFrm::createGrid()
{
    m_columns = lineColumns(code());
    auto *layout = new QVBoxLayout(PlDetail);
    layout->setContentsMargins(0, 0, 0, 0);
    Grid = new QTableWidget(1, int(m_columns.size()) + 1, PlDetail);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    Grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Grid->horizontalHeader()->setSectionsClickable(true);
    Grid->horizontalHeader()->setStretchLastSection(true);
    m_delegate = new LineCellDelegate(this);
    Grid->setItemDelegate(m_delegate);
    layout->addWidget(Grid);

    LookupLists &lists = session().lists();
    auto overlay = [&](LookupList *list, const char *name) {
        PickList *p = newPickList(Grid->viewport(), list);
        p->setObjectName(QLatin1String(name));
        p->setOverlayKeys(true);
        p->hide();
        connectOverlay(p);
        return p;
    };
    cbGoods = overlay(&lists.goods, "cbGoods");
    cbUnit = overlay(&lists.units, "cbUnit");
    cbStock = overlay(&lists.warehouses, "cbStock");
    if (columnOf(LineField::WarehouseTo) > 0)
        CbStock1 = overlay(&lists.warehouses, "CbStock1");
    cbGoods->dropDown()->setMinimumWidth(400);

    gridMenu = new QMenu(Grid);
    auto addCommand = [&](const QString &text, const QKeySequence &key, void (TMultiFrm::*slot)()) {
        auto *a = new QAction(text, Grid);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        Grid->addAction(a);
        gridMenu->addAction(a);
    };
    addCommand(QStringLiteral("删除一行(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &TMultiFrm::deleteLine);
    addCommand(QStringLiteral("插入一行(&I)"), QKeySequence(Qt::CTRL | Qt::Key_Insert), &TMultiFrm::insertLine);
    addCommand(QStringLiteral("添加一行(&A)"), QKeySequence(Qt::CTRL | Qt::Key_Return), &TMultiFrm::appendLine);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        gridMenu->popup(Grid->viewport()->mapToGlobal(at));
    });

    Grid->installEventFilter(this);
    connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) { onCurrentCellChanged(row, column); });
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { onItemChanged(item->row(), item->column()); });
    connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { LoadLines(true); });
    setTabOrder(PlHead, Grid);
}

void TMultiFrm::connectOverlay(PickList *p)
{
    p->installEventFilter(this);
    connect(p, &PickList::left, this, [this, p] {
        if (m_overlay == p)
            finishOverlay(false);
    });
    connect(p, &PickList::userTextChanged, this, [this, p](const QString &text) {
        if (m_overlay == p)
            overlayTextChanged(m_overlayRow, m_overlayColumn, text);
    });
    connect(p, &PickList::enterPressed, this, [this, p] {
        if (m_overlay == p)
            advance(false, true, true);
    });
    connect(p, &PickList::altRight, this, [this, p] {
        if (m_overlay == p)
            moveTo(m_overlayRow, m_overlayColumn + 1);
    });
    connect(p, &PickList::altLeft, this, [this, p] {
        if (m_overlay == p && m_overlayColumn > 1)
            moveTo(m_overlayRow, m_overlayColumn - 1);
    });
    connect(p, &PickList::tabPressed, this, [this, p](bool backwards) {
        if (m_overlay == p)
            advance(backwards, true);
    });
}

bool TMultiFrm::isNumericColumn(int column) const
{
    return column >= 1 && column <= m_columns.size() && m_columns[column - 1].numeric;
}

bool TMultiFrm::isPickColumn(int column) const
{
    return overlayFor(column) != nullptr;
}

PickList *TMultiFrm::overlayFor(int column) const
{
    if (column < 1 || column > m_columns.size())
        return nullptr;
    switch (m_columns[column - 1].field) {
    case LineField::Goods: return cbGoods;
    case LineField::Unit: return cbUnit;
    case LineField::Warehouse: return cbStock;
    case LineField::WarehouseTo: return CbStock1;
    default: return nullptr;
    }
}

QString TMultiFrm::cell(int row, int column) const
{
    return cellText(Grid, row, column);
}

void TMultiFrm::setCell(int row, int column, const QString &text)
{
    ++m_quiet;
    setCellText(Grid, row, column, text);
    --m_quiet;
}

void TMultiFrm::SetGridTitles()
{
    QStringList titles{QString()};
    for (const LineColumn &c : m_columns)
        titles.append(c.title);
    Grid->setHorizontalHeaderLabels(titles);
    Grid->setColumnWidth(0, 14);
    Grid->setColumnWidth(1, 200);
}

void TMultiFrm::FillPickLists()
{
    TEditFrm::FillPickLists();
    SetGridTitles();
    hideColumns();
    LoadGridLayout(Grid, code());
}

void TMultiFrm::showOverlay(int row, int column)
{
    PickList *p = overlayFor(column);
    if (!p || row < 0 || row >= Grid->rowCount())
        return;
    if (m_overlay && m_overlay != p)
        finishOverlay(false);
    m_overlay = p;
    m_overlayRow = row;
    m_overlayColumn = column;
    const QModelIndex index = Grid->model()->index(row, column);
    Grid->scrollTo(index);
    const QRect r = Grid->visualRect(index);
    p->setGeometry(r.x(), r.y(), qMax(r.width(), 120), qMax(r.height(), p->sizeHint().height()));
    p->setText(cell(row, column));
    p->show();
    p->raise();
    p->setFocus();
    p->lineEdit()->selectAll();
}

void TMultiFrm::finishOverlay(bool focusGrid)
{
    PickList *p = m_overlay;
    if (!p)
        return;
    m_overlay = nullptr;
    const int row = m_overlayRow;
    const int column = m_overlayColumn;
    p->hidePopup();
    p->acceptNewName();
    const bool hadFocus = p->hasFocus();
    if (focusGrid || hadFocus) {
        const bool moving = m_moving;
        m_moving = true;   // the grid's focus-in must not open the overlay again
        Grid->setFocus();
        m_moving = moving;
    }
    p->hide();
    if (row >= 0 && row < Grid->rowCount()) {
        setCell(row, column, p->text());
        overlayLeft(row, column);
    }
    RecalcTotals();
}

void TMultiFrm::moveTo(int row, int column)
{
    if (row < 0 || row >= Grid->rowCount() || column < 1 || column >= Grid->columnCount())
        return;
    m_moving = true;
    finishOverlay(true);
    Grid->setCurrentCell(row, column);
    m_moving = false;
    if (isPickColumn(column))
        showOverlay(row, column);
    else
        Grid->setFocus();
}

void TMultiFrm::focusCell(int row, int column)
{
    moveTo(row, column);
}

void TMultiFrm::advance(bool backwards, bool appendAtEnd, bool byEnter)
{
    int row = m_overlay ? m_overlayRow : Grid->currentRow();
    int column = m_overlay ? m_overlayColumn : Grid->currentColumn();
    if (row < 0)
        row = 0;
    const int last = Grid->columnCount() - 1;
    auto visible = [&](int c) { return c >= 1 && c <= last && !Grid->isColumnHidden(c); };
    auto skipped = [&](int c) { return byEnter && c <= m_columns.size() && m_columns[c - 1].enterSkips; };
    if (!backwards) {
        int c = column + 1;
        while (c <= last && (!visible(c) || skipped(c)))
            ++c;
        if (c > last) {
            c = 1;
            ++row;
            if (row >= Grid->rowCount()) {
                if (!appendAtEnd)
                    return;
                m_moving = true;
                finishOverlay(true);
                Grid->setRowCount(Grid->rowCount() + 1);
                m_moving = false;
            }
        }
        moveTo(row, c);
    } else {
        int c = column - 1;
        while (c >= 1 && !visible(c))
            --c;
        if (c < 1) {
            if (row == 0)
                return;
            --row;
            c = last;
            while (c >= 1 && !visible(c))
                --c;
        }
        moveTo(row, c);
    }
}

void TMultiFrm::reportTyped(int column, const QString &text)
{
    QString refused;
    for (QChar c : text) {
        if (c.isPrint() && !c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            refused.append(c);
    }
    QLabel *panel = statusPanel(3);
    if (!refused.isEmpty())
        panel->setText(numberCellRefusal(m_columns[column - 1].title, refused));
    else if (!text.isEmpty() && text.at(0).isPrint())
        panel->clear();
}

void TMultiFrm::leaveGrid(bool backwards)
{
    QWidget *target = backwards ? beforeGrid : afterGrid;
    if (!target)
        return;
    m_moving = true;
    finishOverlay(false);
    m_moving = false;
    target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void TMultiFrm::onCurrentCellChanged(int row, int column)
{
    if (m_moving)
        return;
    if (m_overlay && (row != m_overlayRow || column != m_overlayColumn))
        finishOverlay(false);
    if (row >= 0 && isPickColumn(column) && Grid->hasFocus())
        showOverlay(row, column);
}

void TMultiFrm::onItemChanged(int row, int column)
{
    if (m_quiet > 0)
        return;
    cellEdited(row, column);
    RecalcTotals();
}

bool TMultiFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid) {
        if (event->type() == QEvent::FocusIn) {
            if (!m_moving && (Grid->currentRow() < 0 || Grid->currentColumn() < 1)) {
                m_moving = true;
                Grid->setCurrentCell(qMax(0, Grid->currentRow()), 1);
                m_moving = false;
            }
            if (!m_moving && !m_overlay && isPickColumn(Grid->currentColumn()) && Grid->currentRow() >= 0)
                showOverlay(Grid->currentRow(), Grid->currentColumn());
        } else if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            switch (k->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab: {
                const bool backwards = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                if (ctrl)
                    leaveGrid(backwards);
                else
                    advance(backwards, true);
                return true;
            }
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (ctrl)
                    return false;
                advance(false, true, true);
                return true;
            case Qt::Key_Down:
                if (Grid->currentRow() == Grid->rowCount() - 1)
                    Grid->setRowCount(Grid->rowCount() + 1);
                return false;
            default:
                return false;
            }
        }
        return false;
    }
    if (auto *p = qobject_cast<PickList *>(watched); p && p == m_overlay && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            leaveGrid(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
        return false;
    }
    if ((watched == PlHead || watched == PlFooter) && event->type() == QEvent::Enter && m_overlay) {
        // The mouse left the grid for a panel: the pick list closes and a number column becomes current.
        const int row = m_overlayRow;
        m_moving = true;
        finishOverlay(true);
        Grid->setCurrentCell(row, watched == PlHead ? headerPanelColumn() : footerPanelColumn());
        m_moving = false;
    }
    return TEditFrm::eventFilter(watched, event);
}

QList<DocumentLine> TMultiFrm::gridLines() const
{
    QList<DocumentLine> lines;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        DocumentLine l;
        for (int c = 1; c <= m_columns.size(); ++c)
            l.field(m_columns[c - 1].field) = cell(r, c);
        lines.append(l);
    }
    return lines;
}

void TMultiFrm::setGridLines(const QList<DocumentLine> &lines)
{
    m_moving = true;
    finishOverlay(false);
    ++m_quiet;
    Grid->clearContents();
    Grid->setRowCount(qMax(1, int(lines.size())));
    for (int r = 0; r < lines.size(); ++r) {
        for (int c = 1; c <= m_columns.size(); ++c)
            setCellText(Grid, r, c, lines[r].field(m_columns[c - 1].field));
    }
    m_marked.clear();
    --m_quiet;
    m_moving = false;
}

void TMultiFrm::gatherLines(Document &doc) const
{
    doc.lines = gridLines();
    // A name typed into the pick list over a cell reaches the cell when the list is left.
    if (m_overlay && m_overlayRow >= 0 && m_overlayRow < doc.lines.size() && m_overlayColumn >= 1
        && m_overlayColumn <= m_columns.size())
        doc.lines[m_overlayRow].field(m_columns[m_overlayColumn - 1].field) = m_overlay->text();
}

void TMultiFrm::showLines(const Document &doc)
{
    ++m_quiet;
    for (int r = 0; r < doc.lines.size() && r < Grid->rowCount(); ++r) {
        for (int c = 1; c <= m_columns.size(); ++c) {
            if (!m_delegate->isEditing(r, c))
                setCellText(Grid, r, c, doc.lines[r].field(m_columns[c - 1].field));
        }
    }
    --m_quiet;
}

void TMultiFrm::RecalcTotals()
{
    Document d;
    d.code = code();
    d.lines = gridLines();
    d.settled = fieldText(HeaderField::Settled);
    const QList<CellError> errors = recalcTotals(d, settleInFull());
    ++m_quiet;
    for (int r = 0; r < d.lines.size(); ++r) {
        for (LineField f : {LineField::Quantity, LineField::UnitPrice, LineField::Amount}) {
            const int c = columnOf(f);
            if (c > 0 && !m_delegate->isEditing(r, c))
                setCellText(Grid, r, c, d.lines[r].field(f));
        }
    }
    for (const auto &cellAt : std::as_const(m_marked)) {
        if (QTableWidgetItem *item = Grid->item(cellAt.first, cellAt.second)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
        }
    }
    m_marked.clear();
    for (const CellError &e : errors) {
        const int c = columnOf(e.field);
        if (c < 0)
            continue;
        if (!Grid->item(e.line, c))
            Grid->setItem(e.line, c, new QTableWidgetItem(e.text));
        QTableWidgetItem *item = Grid->item(e.line, c);
        item->setBackground(QColor(255, 190, 190));
        item->setToolTip(cellErrorText(code(), e));
        m_marked.append({e.line, c});
    }
    --m_quiet;
    setFieldText(HeaderField::Total, d.total);
    if (settleInFull())
        setFieldText(HeaderField::Settled, d.settled);
    totalsChanged();
}

QList<QPair<int, int>> TMultiFrm::markedCells() const
{
    return m_marked;
}

void TMultiFrm::LoadLines(bool orderByGoods)
{
    Document d;
    d.code = code();
    d.id = EdtID->text();
    loadLines(s(), d, orderByGoods);
    setGridLines(d.lines);
    m_moving = true;
    Grid->setCurrentCell(0, Grid->currentColumn() > 0 ? Grid->currentColumn() : 1);
    m_moving = false;
    RecalcTotals();
}

void TMultiFrm::afterHeaderLoaded()
{
    LoadLines(false);
    m_moving = true;
    Grid->setCurrentCell(0, firstColumnAfterLoad());
    m_moving = false;
}

bool TMultiFrm::prepareSave()
{
    m_moving = true;
    finishOverlay(false);
    m_moving = false;
    RecalcTotals();
    return true;
}

void TMultiFrm::focusRefusal(const CheckResult &result)
{
    if (result.focus == CheckFocus::Line && result.line >= 0) {
        focusCell(result.line, result.column > 0 ? result.column : 1);
        return;
    }
    TEditFrm::focusRefusal(result);
}

void TMultiFrm::clearForNext()
{
    m_moving = true;
    finishOverlay(false);
    m_moving = false;
    TEditFrm::clearForNext();
    setGridLines({});
    RecalcTotals();
}

void TMultiFrm::closing()
{
    m_moving = true;
    finishOverlay(false);
    m_moving = false;
    SaveGridLayout(Grid, code());
}

void TMultiFrm::deleteLine()
{
    const int row = m_overlay ? m_overlayRow : Grid->currentRow();
    m_moving = true;
    finishOverlay(true);
    if (row >= 0)
        Grid->setCurrentCell(row, qMax(1, Grid->currentColumn()));
    ++m_quiet;
    DeleteGridRow(Grid);
    --m_quiet;
    m_moving = false;
    RecalcTotals();
}

void TMultiFrm::insertLine()
{
    const int row = qMax(0, m_overlay ? m_overlayRow : Grid->currentRow());
    m_moving = true;
    finishOverlay(true);
    Grid->insertRow(row);
    m_moving = false;
    moveTo(row, 1);
}

void TMultiFrm::appendLine()
{
    m_moving = true;
    finishOverlay(true);
    Grid->setRowCount(Grid->rowCount() + 1);
    m_moving = false;
    moveTo(Grid->rowCount() - 1, 1);
}

} // namespace velmora
