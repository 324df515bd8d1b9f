/*
 * Keeps a document's lines in a QTableWidget whose column 0 is a narrow untitled column and whose
 * columns 1 to n follow the LineColumn list, so field columns are 1-based. Pick-list columns have
 * no item editor: a PickList overlay is laid over the current cell, and its text is written back
 * when the overlay finishes. Other cells get a delegate line edit that commits on every keystroke
 * and hands Enter and Tab to advance(). Two flags stop re-entry: m_moving keeps programmatic cell
 * moves and focus changes from opening overlays, and m_writing keeps programmatic writes from
 * being reported as user edits. Barcode scanning adds a code box above the table and turns
 * resolved codes into goods lines.
 */
#include "documents/line_grid_widget.h"

#include "app/string_grid_widget.h"
#include "app/text_format.h"
#include "data/db_error.h"
#include "documents/pick_list_widget.h"
#include "documents/row_sink_grid_widget.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

// Number cells take only digits, "-" and "."; every key press reaches the cell at once, so the totals
// follow the typing. Enter and Tab leave the cell for the next one.
class LineCellDelegate : public QStyledItemDelegate
{
public:
    explicit LineCellDelegate(LineGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Column 0 and pick columns get no editor; returning nullptr leaves pick columns to the
        // overlay that showOverlay places over them.
        if (index.column() == 0 || m_grid->isPickColumn(index.column()))
            return nullptr;
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (m_grid->isNumericColumn(index.column())) {
            // The pattern only limits which characters may appear, not their order, so text such
            // as "1-.2" still passes here.
            editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), editor));
            editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
            editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        auto *self = const_cast<LineCellDelegate *>(this);
        // textEdited fires only for user typing, not for setText, so each keystroke commits to the
        // item and the itemChanged path emits cellEdited and linesChanged while typing goes on.
        // The const_cast is needed because createEditor is const.
        connect(editor, &QLineEdit::textEdited, self, [self, editor] { Q_EMIT self->commitData(editor); });
        // Remembers the edited cell for isEditing, which showFields uses, and for eventFilter's
        // refused-character report.
        self->m_editing = index;
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // Only once: later writes come from the editor itself.
        if (editor->property("filled").toBool())
            return;
        // Every keystroke commits, so the view refills the editor with the item's text; the
        // property makes the first fill the only one, keeping the cursor and text as typed.
        editor->setProperty("filled", true);
        static_cast<QLineEdit *>(editor)->setText(index.data().toString());
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // Forgets the edited cell before the editor goes, so isEditing turns false and showFields
        // may write that cell again.
        const_cast<LineCellDelegate *>(this)->m_editing = QPersistentModelIndex();
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    bool isEditing(int row, int column) const { return m_editing.isValid() && m_editing.row() == row && m_editing.column() == column; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Text a number cell refuses is named instead of vanishing without a word.
        if (m_editing.isValid() && m_grid->isNumericColumn(m_editing.column())) {
            // Every key press or input-method commit in a number cell is reported, before the
            // validator drops anything, so reportTyped can name the refused characters.
            if (event->type() == QEvent::KeyPress)
                m_grid->reportTyped(m_editing.column(), static_cast<QKeyEvent *>(event)->text());
            else if (event->type() == QEvent::InputMethod)
                m_grid->reportTyped(m_editing.column(), static_cast<QInputMethodEvent *>(event)->commitString());
        }
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            auto *editor = qobject_cast<QWidget *>(object);
            const bool ctrl = k->modifiers() & Qt::ControlModifier;
            const int key = k->key();
            if (editor && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
                // Ctrl+Return is not handled here; the table's Ctrl+Return command appends a line.
                if (ctrl && key == Qt::Key_Return)
                    return QStyledItemDelegate::eventFilter(object, event);
                // The text is committed before the editor closes so the last keystroke reaches the
                // item; NoHint keeps the view from moving on its own, and the grid chooses the
                // next cell below.
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                const bool backwards = key == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                // Ctrl+Tab and Ctrl+Shift+Tab leave the grid for its neighbour widgets. Other keys
                // advance, and only Return or Enter passes byEnter, so columns marked enterSkips
                // are jumped only by Enter.
                if (ctrl && key != Qt::Key_Return)
                    m_grid->leaveGrid(backwards);
                else
                    m_grid->advance(backwards, true, key == Qt::Key_Return || key == Qt::Key_Enter);
                // The key is consumed so the base delegate does not also act on Tab or Enter.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    LineGrid *m_grid;
    QPersistentModelIndex m_editing;
};

LineGrid::LineGrid(const QList<LineColumn> &columns, QWidget *parent) : QObject(parent), m_columns(columns)
{
    auto *layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    // One table column more than there are LineColumns, for column 0; the table starts with a
    // single empty row.
    m_table = new QTableWidget(1, int(m_columns.size()) + 1, parent);
    m_table->setObjectName(QStringLiteral("Grid"));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key press starts editing, so typing into a selected cell overwrites it without
    // double-clicking first.
    m_table->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_delegate = new LineCellDelegate(this);
    m_table->setItemDelegate(m_delegate);
    layout->addWidget(m_table);

    m_menu = new QMenu(m_table);
    // Each command is both a table shortcut and a context-menu entry. WidgetWithChildrenShortcut
    // keeps the shortcut live while focus is in the table or its children, which include the
    // overlays on the viewport.
    auto addCommand = [&](const QString &text, const QKeySequence &key, void (LineGrid::*slot)()) {
        auto *a = new QAction(text, m_table);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, slot);
        m_table->addAction(a);
        m_menu->addAction(a);
    };
    addCommand(QStringLiteral("删除一行(&D)"), QKeySequence(Qt::CTRL | Qt::Key_Delete), &LineGrid::deleteLine);
    addCommand(QStringLiteral("插入一行(&I)"), QKeySequence(Qt::CTRL | Qt::Key_Insert), &LineGrid::insertLine);
    // Ctrl+Return belongs to this command, which is why both the delegate and the table's key
    // filter let Ctrl+Return pass.
    addCommand(QStringLiteral("添加一行(&A)"), QKeySequence(Qt::CTRL | Qt::Key_Return), &LineGrid::appendLine);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_menu->popup(m_table->viewport()->mapToGlobal(at)); });

    m_table->installEventFilter(this);
    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int row, int column) { onCurrentCellChanged(row, column); });
    // itemChanged also fires for the grid's own writes; onItemChanged drops those while m_writing
    // is set.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { onItemChanged(item->row(), item->column()); });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &LineGrid::titleClicked);
}

LineGrid::~LineGrid() = default;

void LineGrid::setTitles()
{
    // The leading empty title is for column 0, which is then fixed at 14 pixels; a LineColumn
    // width of 0 or less keeps the default width.
    QStringList titles{QString()};
    for (const LineColumn &c : m_columns)
        titles.append(c.title);
    m_table->setHorizontalHeaderLabels(titles);
    m_table->setColumnWidth(0, 14);
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].width > 0)
            m_table->setColumnWidth(i + 1, m_columns[i].width);
    }
}

PickList *LineGrid::addPickColumn(LineField field, LookupList *list, const QString &objectName)
{
    // The pick list is a child of the viewport so the visualRect of a cell can be used directly as
    // its geometry; it stays hidden until showOverlay.
    auto *p = new PickList(m_table->viewport());
    if (list)
        p->bindList(list);
    p->setObjectName(objectName);
    p->setOverlayKeys(true);
    p->hide();
    connectOverlay(p);
    // One pick list per field: a second call for the same field replaces the map entry.
    m_pickLists.insert(int(field), p);
    return p;
}

void LineGrid::connectOverlay(PickList *p)
{
    // The grid filters the pick list's keys so Enter can try a scanned code first and Ctrl+Tab can
    // leave the grid.
    p->installEventFilter(this);
    connect(p, &PickList::left, this, [this, p] {
        // Every pick list stays connected while at most one is shown, so each handler acts only
        // for the overlay that is open now.
        if (m_overlay == p)
            finishOverlay(false);
    });
    connect(p, &PickList::userTextChanged, this, [this, p](const QString &text) {
        if (m_overlay == p)
            Q_EMIT overlayTextChanged(m_overlayRow, m_overlayColumn, text);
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
        // Alt+Left stops at column 1. Alt+Right past the last column does nothing, because moveTo
        // refuses any column beyond the table.
        if (m_overlay == p && m_overlayColumn > 1)
            moveTo(m_overlayRow, m_overlayColumn - 1);
    });
    connect(p, &PickList::tabPressed, this, [this, p](bool backwards) {
        if (m_overlay == p)
            advance(backwards, true);
    });
}

int LineGrid::columnOf(LineField field) const
{
    // Returns the table column, one more than the list index: the second LineColumn gives column
    // 2. Returns -1 when the field has no column.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].field == field)
            return i + 1;
    }
    return -1;
}

bool LineGrid::isNumericColumn(int column) const
{
    // Column 0 and any column outside the list are never numeric.
    return column >= 1 && column <= m_columns.size() && m_columns[column - 1].numeric;
}

bool LineGrid::isPickColumn(int column) const
{
    return overlayFor(column) != nullptr;
}

PickList *LineGrid::overlayFor(int column) const
{
    if (column < 1 || column > m_columns.size())
        return nullptr;
    // QHash::value gives nullptr for a field without a pick list, so isPickColumn is false there.
    return m_pickLists.value(int(m_columns[column - 1].field));
}

void LineGrid::setNeighbours(QWidget *before, QWidget *after)
{
    m_before = before;
    m_after = after;
}

QString LineGrid::cell(int row, int column) const
{
    return cellText(m_table, row, column);
}

void LineGrid::setCell(int row, int column, const QString &text)
{
    // The write is flagged so the itemChanged it causes emits neither cellEdited nor linesChanged.
    const QScopedValueRollback writing(m_writing, true);
    setCellText(m_table, row, column, text);
}

void LineGrid::showOverlay(int row, int column)
{
    PickList *p = overlayFor(column);
    if (!p || row < 0 || row >= m_table->rowCount())
        return;
    // Another open overlay is finished first, so its text reaches its own cell before this one
    // takes over.
    if (m_overlay && m_overlay != p)
        finishOverlay(false);
    m_overlay = p;
    m_overlayRow = row;
    m_overlayColumn = column;
    const QModelIndex index = m_table->model()->index(row, column);
    m_table->scrollTo(index);
    const QRect r = m_table->visualRect(index);
    // At least 120 pixels wide and as tall as the pick list needs, even when the cell is smaller.
    p->setGeometry(r.x(), r.y(), qMax(r.width(), 120), qMax(r.height(), p->sizeHint().height()));
    p->setText(cell(row, column));
    p->show();
    p->raise();
    p->setFocus();
    // All text is selected so typing replaces the cell's value.
    p->lineEdit()->selectAll();
}

void LineGrid::finishOverlay(bool focusGrid)
{
    PickList *p = m_overlay;
    if (!p)
        return;
    // m_overlay is cleared before anything else, so the left and text signals that hiding may send
    // are ignored by the handlers in connectOverlay instead of finishing again.
    m_overlay = nullptr;
    const int row = m_overlayRow;
    const int column = m_overlayColumn;
    p->hidePopup();
    // A typed name that is not in the list is accepted before its text is read back into the cell.
    p->acceptNewName();
    const bool hadFocus = p->hasFocus();
    // Focus moves to the table before the pick list hides whenever the list held it, so hiding a
    // focused widget does not hand focus somewhere else.
    if (focusGrid || hadFocus) {
        const QScopedValueRollback moving(m_moving, true); // the grid's focus-in must not open the overlay again
        m_table->setFocus();
    }
    p->hide();
    // The row is checked because rows may have been removed while the overlay was open; the cell
    // is then left alone, but linesChanged is still sent.
    if (row >= 0 && row < m_table->rowCount()) {
        setCell(row, column, p->text());
        Q_EMIT overlayLeft(row, column);
    }
    Q_EMIT linesChanged();
}

void LineGrid::closeOverlay()
{
    // m_moving keeps the focus return in finishOverlay from opening the overlay again at the same
    // cell.
    const QScopedValueRollback moving(m_moving, true);
    finishOverlay(false);
}

void LineGrid::setCurrentQuietly(int row, int column)
{
    const QScopedValueRollback moving(m_moving, true);
    m_table->setCurrentCell(row, column);
}

void LineGrid::parkAt(int column)
{
    // Does nothing when no overlay is open. Otherwise it finishes the overlay and makes another
    // column of the same row current, without opening an overlay there.
    if (!m_overlay)
        return;
    const int row = m_overlayRow;
    const QScopedValueRollback moving(m_moving, true);
    finishOverlay(true);
    m_table->setCurrentCell(row, column);
}

void LineGrid::moveTo(int row, int column)
{
    // Column 0 and cells outside the table are refused, so the marker column can never become
    // current through navigation.
    if (row < 0 || row >= m_table->rowCount() || column < 1 || column >= m_table->columnCount())
        return;
    {
        const QScopedValueRollback moving(m_moving, true);
        finishOverlay(true);
        m_table->setCurrentCell(row, column);
    }
    if (isPickColumn(column))
        showOverlay(row, column);
    else
        m_table->setFocus();
}

// Starts from the overlay's cell when one is open, since the table's current cell may lag behind.
// Forward, it takes the next visible column, skipping enterSkips columns when moved by Enter; past
// the last column it wraps to column 1 of the next row and adds a row only when appendAtEnd is
// set. Example: columns 1 to 5 with column 3 hidden, forward from column 2 goes to column 4.
void LineGrid::advance(bool backwards, bool appendAtEnd, bool byEnter)
{
    int row = m_overlay ? m_overlayRow : m_table->currentRow();
    const int column = m_overlay ? m_overlayColumn : m_table->currentColumn();
    if (row < 0)
        row = 0;
    const int last = m_table->columnCount() - 1;
    auto visible = [&](int c) { return c >= 1 && c <= last && !m_table->isColumnHidden(c); };
    auto skipped = [&](int c) { return byEnter && c <= m_columns.size() && m_columns[c - 1].enterSkips; };
    if (!backwards) {
        int c = column + 1;
        while (c <= last && (!visible(c) || skipped(c)))
            ++c;
        if (c > last) {
            c = 1;
            ++row;
            if (row >= m_table->rowCount()) {
                if (!appendAtEnd)
                    return;
                // The overlay is finished before the new row appears, so its text is written to
                // the row it belongs to.
                const QScopedValueRollback moving(m_moving, true);
                finishOverlay(true);
                m_table->setRowCount(m_table->rowCount() + 1);
            }
        }
        moveTo(row, c);
    } else {
        // Backward ignores enterSkips. Before column 1 it goes to the last visible column of the
        // row above, and at row 0 it stays put.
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

void LineGrid::reportTyped(int column, const QString &text)
{
    // Collects printable characters other than digits, "-" and ".": typing "a" under the column
    // titled 数量 names the refused "a". A printable accepted first character, such as "5", sends an
    // empty note that clears the message. Keys with no printable text leave the note as it is.
    QString refused;
    for (QChar c : text) {
        if (c.isPrint() && !c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            refused.append(c);
    }
    if (!refused.isEmpty())
        Q_EMIT typingNote(numberCellRefusal(m_columns[column - 1].title, refused));
    else if (!text.isEmpty() && text.at(0).isPrint())
        Q_EMIT typingNote(QString());
}

void LineGrid::leaveGrid(bool backwards)
{
    QWidget *target = backwards ? m_before : m_after;
    // Nothing happens while no neighbour was given through setNeighbours.
    if (!target)
        return;
    closeOverlay();
    target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

void LineGrid::onCurrentCellChanged(int row, int column)
{
    // Moves made by the grid itself are ignored here; they open overlays themselves where needed.
    if (m_moving)
        return;
    if (m_overlay && (row != m_overlayRow || column != m_overlayColumn))
        finishOverlay(false);
    // An overlay opens only if the table has focus, so a current-cell change made while focus is
    // elsewhere does not pull focus back into the grid.
    if (row >= 0 && isPickColumn(column) && m_table->hasFocus())
        showOverlay(row, column);
}

void LineGrid::onItemChanged(int row, int column)
{
    // Only user edits from the delegate get here; the grid's own writes are flagged and dropped.
    if (m_writing)
        return;
    Q_EMIT cellEdited(row, column);
    Q_EMIT linesChanged();
}

bool LineGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table) {
        if (event->type() == QEvent::FocusIn) {
            // Entering the table with no current cell, or with column 0 current, moves quietly to
            // column 1 of the current row, or of row 0 when there is none.
            if (!m_moving && (m_table->currentRow() < 0 || m_table->currentColumn() < 1))
                setCurrentQuietly(qMax(0, m_table->currentRow()), 1);
            if (!m_moving && !m_overlay && isPickColumn(m_table->currentColumn()) && m_table->currentRow() >= 0)
                showOverlay(m_table->currentRow(), m_table->currentColumn());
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
                // Returning false lets the Ctrl+Return shortcut append a line.
                if (ctrl)
                    return false;
                advance(false, true, true);
                return true;
            case Qt::Key_Down:
                // A row is added under the last one, and the key then passes on so the table moves
                // into the new row.
                if (m_table->currentRow() == m_table->rowCount() - 1)
                    m_table->setRowCount(m_table->rowCount() + 1);
                return false;
            default: return false;
            }
        }
        return false;
    }
    // Only key presses on the open overlay are looked at; pick lists that are hidden pass their
    // events on untouched.
    if (auto *p = qobject_cast<PickList *>(watched); p && p == m_overlay && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Before the pick list takes its highlighted name: the text typed may be a scanned code.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ControlModifier) && scanFromGoodsCell())
            return true;
        if ((k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
            leaveGrid(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return false;
}

QList<DocumentLine> LineGrid::lines() const
{
    // One line per table row, empty rows included, from the stored cells only; column 0 is never
    // read.
    QList<DocumentLine> result;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        DocumentLine l;
        for (int c = 1; c <= m_columns.size(); ++c)
            l.field(m_columns[c - 1].field) = cell(r, c);
        result.append(l);
    }
    return result;
}

QList<DocumentLine> LineGrid::enteredLines() const
{
    QList<DocumentLine> result = lines();
    // Adds the text of the open overlay, which finishOverlay has not yet written to its cell.
    if (m_overlay && m_overlayRow >= 0 && m_overlayRow < result.size() && m_overlayColumn >= 1 && m_overlayColumn <= m_columns.size())
        result[m_overlayRow].field(m_columns[m_overlayColumn - 1].field) = m_overlay->text();
    return result;
}

void LineGrid::setLines(const QList<DocumentLine> &lines)
{
    const QScopedValueRollback moving(m_moving, true);
    // The overlay is finished first, while m_moving is set so no overlay reopens; whatever it
    // writes is then wiped by clearContents.
    finishOverlay(false);
    const QScopedValueRollback writing(m_writing, true);
    m_table->clearContents();
    // At least one row is kept, so an empty list still leaves a row to type in. Marks are
    // forgotten because clearContents removes their items.
    m_table->setRowCount(qMax(1, int(lines.size())));
    for (int r = 0; r < lines.size(); ++r) {
        for (int c = 1; c <= m_columns.size(); ++c)
            setCellText(m_table, r, c, lines[r].field(m_columns[c - 1].field));
    }
    m_marked.clear();
}

void LineGrid::showFields(const QList<DocumentLine> &lines, const QList<LineField> &fields)
{
    const QScopedValueRollback writing(m_writing, true);
    // Writes only the named fields, for rows that exist in both the list and the table. Fields
    // without a column are skipped, and so is the cell under edit, so a recomputed value never
    // overwrites what is being typed.
    for (int r = 0; r < lines.size() && r < m_table->rowCount(); ++r) {
        for (LineField f : fields) {
            const int c = columnOf(f);
            if (c > 0 && !m_delegate->isEditing(r, c))
                setCellText(m_table, r, c, lines[r].field(f));
        }
    }
}

void LineGrid::markCell(int row, int column, const QString &text, const QString &toolTip)
{
    const QScopedValueRollback writing(m_writing, true);
    // The given text is used only when the cell has no item yet; an existing item keeps its text
    // and is only tinted and given the tooltip.
    if (!m_table->item(row, column))
        m_table->setItem(row, column, new QTableWidgetItem(text));
    QTableWidgetItem *item = m_table->item(row, column);
    item->setBackground(QColor(255, 190, 190));
    item->setToolTip(toolTip);
    // The position is kept so clearMarks can undo the tint later.
    m_marked.append({row, column});
}

void LineGrid::clearMarks()
{
    const QScopedValueRollback writing(m_writing, true);
    for (const auto &cellAt : std::as_const(m_marked)) {
        // A marked cell whose item has since gone is skipped.
        if (QTableWidgetItem *item = m_table->item(cellAt.first, cellAt.second)) {
            item->setBackground(QBrush());
            item->setToolTip(QString());
        }
    }
    m_marked.clear();
}

void LineGrid::deleteLine()
{
    const int row = m_overlay ? m_overlayRow : m_table->currentRow();
    {
        const QScopedValueRollback moving(m_moving, true);
        finishOverlay(true);
        // The overlay's row is made current before DeleteGridRow. Column 0 is never used as the
        // current column here.
        if (row >= 0)
            m_table->setCurrentCell(row, qMax(1, m_table->currentColumn()));
        const QScopedValueRollback writing(m_writing, true);
        // m_writing is set so the item changes from removing the row emit no cellEdited; one
        // linesChanged follows instead.
        DeleteGridRow(m_table);
    }
    Q_EMIT linesChanged();
}

void LineGrid::insertLine()
{
    // The new row takes the current row's index, pushing that row down; with no current row it
    // goes first.
    const int row = qMax(0, m_overlay ? m_overlayRow : m_table->currentRow());
    {
        const QScopedValueRollback moving(m_moving, true);
        finishOverlay(true);
        m_table->insertRow(row);
    }
    // After the insert the cursor goes to column 1 of the new row, opening its overlay when column
    // 1 is a pick column.
    moveTo(row, 1);
}

void LineGrid::appendLine()
{
    {
        const QScopedValueRollback moving(m_moving, true);
        finishOverlay(true);
        m_table->setRowCount(m_table->rowCount() + 1);
    }
    moveTo(m_table->rowCount() - 1, 1);
}

namespace {

bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    // Empty text does not count as all digits.
    return !text.isEmpty();
}

} // namespace

void LineGrid::enableScanning(ScanResolver resolver)
{
    // The resolver is replaced on every call, but the code box is built only once.
    m_resolver = std::move(resolver);
    if (m_scanBox)
        return;
    auto *layout = qobject_cast<QVBoxLayout *>(m_table->parentWidget()->layout());
    auto *row = new QWidget(m_table->parentWidget());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 2);
    auto *label = new QLabel(QStringLiteral("扫码(&M):"), row);
    m_scanBox = new QLineEdit(row);
    m_scanBox->setObjectName(QStringLiteral("edtScan"));
    m_scanBox->setPlaceholderText(QStringLiteral("扫描或输入条码后按回车"));
    m_scanBox->setMaximumWidth(260);
    // Reached by its Alt key or the mouse: Tab and Enter keep going from the header into the grid.
    m_scanBox->setFocusPolicy(Qt::ClickFocus);
    // Enter belongs to the box: the window's Enter navigation would move the focus away between codes.
    m_scanBox->setProperty("enterKeepsMeaning", true);
    label->setBuddy(m_scanBox);
    rowLayout->addWidget(label);
    rowLayout->addWidget(m_scanBox);
    rowLayout->addStretch(1);
    // The box goes to the top of the vertical layout the constructor put on the parent; with
    // another layout it is created but not placed.
    if (layout)
        layout->insertWidget(0, row);
    connect(m_scanBox, &QLineEdit::returnPressed, this, [this] {
        // The box is cleared before the scan so the next code can be scanned at once, whether or
        // not this one was found.
        const QString code = m_scanBox->text();
        m_scanBox->clear();
        scanCode(code);
    });
    if (PickList *goods = m_pickLists.value(int(LineField::Goods)))
        goods->setCodeLookup([this](const QString &code) {
            // Offering a name never stops the typing.
            try {
                // A database error while looking a code up gives no suggestion instead of
                // interrupting the typing.
                return m_resolver ? m_resolver(code).goods : QString();
            } catch (const DbError &) {
                return QString();
            }
        });
}

int LineGrid::firstTrailingEmptyRow() const
{
    // The empty lines at the end (a warehouse copied into them does not count): scans fill them first.
    const int goodsColumn = columnOf(LineField::Goods);
    // Walks up from the last row while the goods cell is empty and returns the topmost row of that
    // run: with goods in row 0 and rows 1 and 2 empty, it returns 1. Returns -1 when the last row
    // has goods.
    int row = -1;
    for (int r = m_table->rowCount() - 1; r >= 0 && cell(r, goodsColumn).trimmed().isEmpty(); --r)
        row = r;
    return row;
}

bool LineGrid::scanCode(const QString &typed)
{
    const QString code = typed.trimmed();
    // An empty code, or no resolver, is refused without a beep or message.
    if (code.isEmpty() || !m_resolver)
        return false;
    const ScannedGoods found = m_resolver(code);
    if (found.goods.isEmpty()) {
        QApplication::beep();
        Q_EMIT scanRefused(unknownBarcodeText(code));
        return false;
    }
    const int goodsColumn = columnOf(LineField::Goods);
    const int quantityColumn = columnOf(LineField::Quantity);
    // Unless each scan must make its own line, the first row with the same goods gets one more of
    // it. A quantity that is not a number counts as 0, so "abc" becomes 1.
    if (!m_scanNewLine) {
        for (int r = 0; r < m_table->rowCount(); ++r) {
            if (cell(r, goodsColumn) != found.goods)
                continue;
            bool ok = false;
            const double quantity = parseNumber(cell(r, quantityColumn), &ok);
            const QString now = formatNumber((ok ? quantity : 0) + 1);
            setCell(r, quantityColumn, now);
            Q_EMIT linesChanged();
            Q_EMIT scanNote(QStringLiteral("%1 数量 %2").arg(found.goods, now));
            return true;
        }
    }
    int row = firstTrailingEmptyRow();
    if (row < 0) {
        // With no empty row at the end, a new row is added. m_moving is set so the change of row
        // count opens no overlay.
        row = m_table->rowCount();
        const QScopedValueRollback moving(m_moving, true);
        m_table->setRowCount(row + 1);
    }
    setCell(row, goodsColumn, found.goods);
    if (!found.unit.isEmpty() && columnOf(LineField::Unit) > 0)
        setCell(row, columnOf(LineField::Unit), found.unit);
    if (!found.price.isEmpty() && columnOf(LineField::UnitPrice) > 0)
        setCell(row, columnOf(LineField::UnitPrice), found.price);
    setCell(row, quantityColumn, QStringLiteral("1"));
    // A unit that is no unit of the list yet becomes a pending one, as a typed one would.
    if (PickList *units = m_pickLists.value(int(LineField::Unit)); units && !found.unit.isEmpty() && !units->isItem(found.unit)) {
        // Setting the unit text, accepting it and restoring the old text registers the unit as a
        // pending new name without changing what the unit pick list shows.
        const QString before = units->text();
        units->setText(found.unit);
        units->acceptNewName();
        units->setText(before);
    }
    Q_EMIT scannedInto(row);
    Q_EMIT linesChanged();
    Q_EMIT scanNote(QStringLiteral("%1 数量 1").arg(found.goods));
    return true;
}

bool LineGrid::scanFromGoodsCell()
{
    PickList *p = m_overlay;
    // Only the goods overlay can take a scanned code, and only once a resolver is set.
    if (!p || !m_resolver || m_pickLists.value(int(LineField::Goods)) != p)
        return false;
    const QString text = p->text().trimmed();
    // A goods name stays a name, even one made of digits.
    if (text.isEmpty() || p->isItem(text))
        return false;
    const bool known = !m_resolver(text).goods.isEmpty();
    // Text that is not a list item is taken as a code when the resolver knows it, or when it is
    // all digits and at least 6 long, so an unknown long number is refused with a beep instead of
    // becoming a new goods name. Anything else stays with the pick list.
    if (!known && !(allDigits(text) && text.size() >= 6))
        return false;
    const int goodsColumn = columnOf(LineField::Goods);
    {
        // The code leaves the cell; it is never taken as a new goods name.
        p->hidePopup();
        // The overlay text is emptied before finishing, so the cell gets no copy of the code and
        // acceptNewName has nothing to accept.
        p->setText(QString());
        const QScopedValueRollback moving(m_moving, true);
        finishOverlay(true);
    }
    // The cursor then goes to the goods cell of the first empty row at the end, adding one when
    // none is left, so the next code can be typed there.
    scanCode(text);
    int next = firstTrailingEmptyRow();
    if (next < 0) {
        next = m_table->rowCount();
        const QScopedValueRollback moving(m_moving, true);
        m_table->setRowCount(next + 1);
    }
    moveTo(next, goodsColumn);
    return true;
}

} // namespace velmora
