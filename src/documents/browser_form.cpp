/*
 * The document browser window: a toolbar, a condition panel and a grid of documents whose column 0
 * holds a "*" mark for multiple selection. The constructor builds the grid, and on first show
 * prepare creates the condition window, sets the columns from browserCaptions, loads saved widths
 * and runs the first search. Each command checks its right, sets
 * session().CurrentFunction.editMode (1 new, 2 modify, 3 view) and opens the factory's form while
 * this grid's row sink is registered under the code, so the form can write rows back. Deletions
 * and searches recompute the condition window's totals, and column widths are saved once on close.
 */
#include "documents/browser_form.h"

#include "app/form_factory_window.h"
#include "app/grid_layout_widget.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/string_grid_widget.h"
#include "data/db_error.h"
#include "data/row_sinks.h"
#include "documents/browser.h"
#include "documents/condition_dialog.h"
#include "documents/document_logic.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The same colour as the header sections' style sheet, so the mark column reads as part of the
// title.
const QColor titleColour(234, 233, 215);
const QString mark = QStringLiteral("*");

// Rows marked "*" are drawn in blue inside a frame; the focused cell keeps its usual look.
class MarkedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The mark column is always painted as a title cell with its text centred, never in the
        // selected look.
        if (index.column() == 0) {
            painter->fillRect(option.rect, titleColour);
            painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
            return;
        }
        const bool marked = index.model()->index(index.row(), 0).data().toString() == mark;
        // Unmarked cells and the focused cell keep the default painting.
        if (!marked || index.column() == 0 || (option.state & QStyle::State_HasFocus)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        painter->save();
        // A marked cell gets the base background, a grey frame and blue text inset by 2 pixels.
        painter->fillRect(o.rect, o.palette.base());
        painter->setPen(QColor(160, 160, 160));
        painter->drawRect(o.rect.adjusted(0, 0, -1, -1));
        painter->setPen(Qt::blue);
        painter->drawText(o.rect.adjusted(2, 2, -2, -2), int(o.displayAlignment), o.text);
        painter->restore();
    }
};

QToolButton *toolButton(QToolBar *bar, const QString &text, const QString &icon, const char *name)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(QIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    return b;
}

} // namespace

TBaseFrm::TBaseFrm(QWidget *parent) : TRootFrm(parent)
{
    setObjectName(QStringLiteral("TBaseFrm"));
    // The code is read once; every later call uses m_code even after CurrentFunction is changed.
    m_code = session().CurrentFunction.code;
    resize(960, 560);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolBar = new QToolBar(body());
    toolBar->setMovable(false);
    TBNew = toolButton(toolBar, QStringLiteral("新增(&N)"), QStringLiteral(":/icons/purchase.png"), "TBNew");
    TBModi = toolButton(toolBar, QStringLiteral("修改(&M)"), QStringLiteral(":/icons/goods_inout.png"), "TBModi");
    TBDel = toolButton(toolBar, QStringLiteral("删除(&D)"), QStringLiteral(":/icons/denied.png"), "TBDel");
    TBSearch = toolButton(toolBar, QStringLiteral("查找(&S)"), QStringLiteral(":/icons/goods_detail.png"), "TBSearch");
    TBQuit = toolButton(toolBar, QStringLiteral("退出(&Q)"), QStringLiteral(":/icons/quit.png"), "TBQuit");
    layout->addWidget(toolBar);

    PLSearch = new QGroupBox(QStringLiteral("  查  找"), body());
    PLSearch->setMinimumHeight(105);
    auto *searchLayout = new QVBoxLayout(PLSearch);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PLSearch);

    // Starts as one cell; prepare sets the real columns and search fills the rows.
    Grid = new QTableWidget(1, 1, body());
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(22);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Ctrl-click and Space set marks instead of widening the selection, so single selection is
    // enough here.
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Grid->setToolTip(browser_text::multiSelectHint());
    Grid->setItemDelegate(new MarkedRowDelegate(Grid));
    Grid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(234,233,215); }"));
    // Mouse presses reach the viewport and keys reach the grid, so both need the filter.
    Grid->viewport()->installEventFilter(this);
    Grid->installEventFilter(this);
    layout->addWidget(Grid, 1);
    // The sink lets an opened form write rows into this grid while it is registered in
    // OpenDocumentForm.
    m_sink = std::make_unique<RowSinkGridWidget>(Grid);

    connect(TBNew, &QToolButton::clicked, this, &TBaseFrm::newDocument);
    connect(TBModi, &QToolButton::clicked, this, &TBaseFrm::modifyDocument);
    connect(TBDel, &QToolButton::clicked, this, &TBaseFrm::deleteDocuments);
    connect(TBSearch, &QToolButton::clicked, this, &TBaseFrm::search);
    connect(TBQuit, &QToolButton::clicked, this, &TBaseFrm::close);
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this] { viewDocument(); });
}

TBaseFrm::~TBaseFrm() = default;

void TBaseFrm::showEvent(QShowEvent *event)
{
    // Preparing happens only on the first show; later shows do not build a second condition
    // window.
    if (!m_prepared) {
        m_prepared = true;
        prepare();
    }
    TRootFrm::showEvent(event);
}

void TBaseFrm::prepare()
{
    condition = new TConDFrm(PLSearch);
    PLSearch->layout()->addWidget(condition);
    condition->prepare();

    const CurrentFunctionRecord &f = session().CurrentFunction;
    setWindowTitle(f.caption);
    const QStringList captions = browserCaptions(m_code);
    // One more column than the captions, for the mark column.
    Grid->setColumnCount(int(captions.size()) + 1);
    Grid->setHorizontalHeaderLabels(QStringList{QString()} + captions);
    // Until the user has kept widths of their own, the columns fit their titles and the first list.
    const bool ownWidths = HasGridLayout(m_code);
    LoadGridLayout(Grid, m_code);
    // The mark column is reset to its own width after any saved widths.
    Grid->setColumnWidth(0, 20);
    Grid->horizontalHeader()->setStretchLastSection(true);
    // The first search also checks the search right; without it the grid stays empty after the
    // message.
    search();
    if (!ownWidths)
        fitColumns(Grid, 1);
    if (!session().DrillDownFilter.isEmpty()) {
        // A report asked for one document: it opens for viewing, and the browser closes with it.
        QTimer::singleShot(0, this, [this] {
            if (!cellText(Grid, 0, 1).isEmpty()) {
                Grid->setCurrentCell(0, 1);
                viewDocument();
            } else {
                close();
            }
        });
    }
}

void TBaseFrm::done(int result)
{
    // The guard saves the widths only once even if done runs again.
    if (!m_closed) {
        m_closed = true;
        SaveGridLayout(Grid, m_code);
    }
    TRootFrm::done(result);
}

bool TBaseFrm::allowed(int rightKind)
{
    // Kind 4, or any unknown kind, is checked as a search.
    BrowserCommand command = BrowserCommand::Search;
    switch (rightKind) {
    case 1: command = BrowserCommand::New; break;
    case 2: command = BrowserCommand::Modify; break;
    case 3: command = BrowserCommand::Delete; break;
    default: break;
    }
    if (browserCommandAllowed(session(), m_code, command))
        return true;
    ShowMessageBox(browser_text::noRight(), MessageKind::Information);
    return false;
}

bool TBaseFrm::multiSelect() const
{
    for (int r = 0; r < Grid->rowCount(); ++r) {
        if (cellText(Grid, r, 0) == mark)
            return true;
    }
    return false;
}

QStringList TBaseFrm::markedIds() const
{
    QStringList ids;
    for (int r = Grid->rowCount() - 1; r >= 0; --r) {
        const QString id = cellText(Grid, r, 1);
        // Marked rows without an id are skipped; the list runs from the bottom row up.
        if (cellText(Grid, r, 0) == mark && !id.isEmpty())
            ids.append(id);
    }
    return ids;
}

void TBaseFrm::toggleMark(int row)
{
    if (row < 0 || row >= Grid->rowCount())
        return;
    // Toggles between "*" and empty; the repaint refreshes the marked row's colours in every
    // column.
    setCellText(Grid, row, 0, cellText(Grid, row, 0).isEmpty() ? mark : QString());
    Grid->viewport()->update();
}

void TBaseFrm::newDocument()
{
    // The mode is set before the right check, unlike modify and view.
    session().CurrentFunction.editMode = 1;
    if (!allowed(1))
        return;
    OpenDocumentForm();
}

void TBaseFrm::modifyDocument()
{
    if (!allowed(2))
        return;
    // A row without an id means there is no document to open.
    if (cellText(Grid, Grid->currentRow(), 1).isEmpty()) {
        InformOk(browser_text::nothingToModify());
        return;
    }
    session().CurrentFunction.editMode = 2;
    OpenDocumentForm();
}

void TBaseFrm::viewDocument()
{
    if (Grid->currentRow() < 0 || cellText(Grid, Grid->currentRow(), 1).isEmpty())
        return;
    session().CurrentFunction.editMode = 3;
    // Under a drill-down the browser closes once the viewed document's form has closed.
    if (OpenDocumentForm())
        close();
}

void TBaseFrm::deleteDocuments()
{
    if (!allowed(3))
        return;
    QStringList ids;
    // When any row is marked, the marked rows are deleted and the current row is ignored.
    if (multiSelect()) {
        ids = markedIds();
    } else {
        const QString id = cellText(Grid, Grid->currentRow(), 1);
        if (id.isEmpty()) {
            InformOk(browser_text::nothingToDelete());
            return;
        }
        ids.append(id);
    }
    // Answer 2 leaves every document in place.
    if (ShowMessageBox(browser_text::confirmDelete(), MessageKind::YesNo, 2) == 2)
        return;
    try {
        velmora::deleteDocuments(session(), m_code, ids);
    } catch (const DbError &e) {
        // Rolled back: every row stays, as the database still holds every document.
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    // Rows leave the grid only after the database delete has succeeded.
    removeRowsOf(ids);
    // The boxes would otherwise still count the documents just deleted.
    showTotals();
}

void TBaseFrm::removeRowsOf(const QStringList &ids)
{
    for (int r = Grid->rowCount() - 1; r >= 0; --r) {
        if (!ids.contains(cellText(Grid, r, 1)))
            continue;
        // The last row is blanked instead of removed, so the grid always keeps one row.
        if (Grid->rowCount() > 1) {
            Grid->removeRow(r);
        } else {
            for (int c = 0; c < Grid->columnCount(); ++c)
                setCellText(Grid, r, c, QString());
        }
    }
    Grid->viewport()->update();
}

void TBaseFrm::search()
{
    if (!allowed(4))
        return;
    showBasedata();
}

void TBaseFrm::showBasedata(const QString &condition)
{
    ClearGrid(Grid);
    // An explicit condition wins; otherwise a drill-down filter, then the condition window's text.
    const QString where = condition.isEmpty() ? browserCondition(session(), this->condition->BuildCondition()) : condition;
    try {
        // On a database error the grid stays cleared and the totals below are computed for it.
        fillGrid(runBrowserList(session(), m_code, where));
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
    showTotals();
}

void TBaseFrm::fillGrid(const QList<QStringList> &rows)
{
    // An empty result leaves the cleared grid as it is.
    if (rows.isEmpty())
        return;
    Grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows[r];
        // Row value i goes to grid column i+1, after the mark column; values beyond the grid's
        // columns are dropped.
        for (int i = 0; i < row.size() && i + 1 < Grid->columnCount(); ++i)
            setCellText(Grid, r, i + 1, row[i]);
    }
    Grid->setCurrentCell(0, 1);
}

void TBaseFrm::showTotals()
{
    // Rebuilds rows in the shape runBrowserList returns, columns 1.., so the totals see the grid
    // as it stands after edits and deletions.
    QList<QStringList> rows;
    for (int r = 0; r < Grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c < Grid->columnCount(); ++c)
            row << cellText(Grid, r, c);
        rows.append(row);
    }
    const BrowserTotals t = browserTotals(m_code, rows);
    // Families without totals leave the boxes as they are.
    if (!t.touched)
        return;
    condition->edt1->setText(t.amount);
    condition->edt2->setText(t.settled);
}

bool TBaseFrm::OpenDocumentForm()
{
    Session &s = session();
    // The unique_ptr owns the form; a null form opens nothing and only the drill-down state is
    // returned.
    std::unique_ptr<QDialog> form(FormFactory::createForm(s.CurrentFunction.formClass, this));
    if (form) {
        form->setWindowTitle(s.CurrentFunction.caption);
        RowSink &sink = s.rowSinks().Register(m_code, m_sink.get());
        // New documents append their row to the list; the other modes update an existing one.
        sink.appendRow = s.CurrentFunction.editMode == 1;
        // An error inside the form still unregisters the list and recomputes the totals.
        struct Cleanup
        {
            TBaseFrm *browser;
            ~Cleanup()
            {
                session().rowSinks().RemoveByCode(browser->code());
                browser->showTotals();
            }
        } cleanup{this};
        // With delete-on-close off, the unique_ptr remains the form's only owner.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
        // The form is deleted here, before the cleanup unregisters the sink and recomputes the
        // totals.
        form.reset();
    }
    return !s.DrillDownFilter.isEmpty();
}

bool TBaseFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton && (m->modifiers() & Qt::ControlModifier)) {
            // rowAt gives -1 below the last row, and toggleMark ignores it.
            toggleMark(Grid->rowAt(int(m->position().y())));
            // Consumed, so a ctrl-click changes the mark and not the selection.
            return true;
        }
    }
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Enter opens the current document for viewing.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            viewDocument();
            return true;
        }
        // Space marks or unmarks the current row, like a ctrl-click.
        if (k->key() == Qt::Key_Space) {
            toggleMark(Grid->currentRow());
            return true;
        }
    }
    return TRootFrm::eventFilter(watched, event);
}

} // namespace velmora
