/*
 * Base form for documents with a line grid. The constructor stacks a head, detail and footer
 * panel, and createGrid builds the grid engine from the kind's column description. createGrid also
 * forwards the engine's signals to this form's overridable hooks, so subclasses react to leaving a
 * pick list or editing a cell. Most other methods hand straight on to the engine, and subclass
 * constructors must call createGrid before any of them. RecalcTotals is the hub after every
 * change: it reads the lines, computes totals, writes the computed numbers back and marks the
 * wrong cells again.
 */
#include "documents/multi_form.h"

#include "app/config.h"
#include "app/grid_layout_widget.h"
#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/goods_catalogue.h"
#include "documents/line_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// If reading the configuration throws a UserError, the setting counts as off, so a repeated code
// adds 1 to its existing line.
bool readScanNewLineSetting()
{
    try {
        return ConfigIni(session().configPath()).scanNewLineEnabled();
    } catch (const UserError &) {
        return false;
    }
}

} // namespace

// The total and purpose edits are created here so every subclass can place them. The event filter
// on both panels is what lets eventFilter park the grid when the mouse enters a panel. Only the
// detail panel stretches into spare height.
TMultiFrm::TMultiFrm(QWidget *parent) : TEditFrm(parent)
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

TMultiFrm::~TMultiFrm()
{
    // A pick list still open over a cell reports its leaving while the dialog hides in its own destructor,
    // when this form and its kind are gone already: nothing of the grid reaches the form any more.
    if (m_grid)
        disconnect(m_grid, nullptr, this, nullptr);
}

// Grid and gridMenu are the engine's own table and menu, not copies. Only kinds whose description
// has a WarehouseTo column get the second warehouse pick list.
void TMultiFrm::createGrid()
{
    m_grid = new LineGrid(lineColumns(code()), PlDetail);
    Grid = m_grid->table();
    gridMenu = m_grid->menu();

    LookupLists &lists = session().lists();
    cbGoods = m_grid->addPickColumn(LineField::Goods, &lists.goods, QStringLiteral("cbGoods"));
    cbUnit = m_grid->addPickColumn(LineField::Unit, &lists.units, QStringLiteral("cbUnit"));
    cbStock = m_grid->addPickColumn(LineField::Warehouse, &lists.warehouses, QStringLiteral("cbStock"));
    // columnOf gives -1 for a field the description lacks, and table columns start at 1, so a test
    // against 0 separates the two cases.
    if (columnOf(LineField::WarehouseTo) > 0)
        CbStock1 = m_grid->addPickColumn(LineField::WarehouseTo, &lists.warehouses, QStringLiteral("CbStock1"));
    cbGoods->dropDown()->setMinimumWidth(400);

    // Lambdas rather than direct slots, so the virtual hooks reach subclass overrides such as the
    // transfer form's overlayLeft.
    connect(m_grid, &LineGrid::overlayLeft, this, [this](int row, int column) { overlayLeft(row, column); });
    connect(m_grid, &LineGrid::overlayTextChanged, this,
            [this](int row, int column, const QString &text) { overlayTextChanged(row, column, text); });
    connect(m_grid, &LineGrid::cellEdited, this, [this](int row, int column) { cellEdited(row, column); });
    connect(m_grid, &LineGrid::linesChanged, this, &TMultiFrm::RecalcTotals);
    connect(m_grid, &LineGrid::titleClicked, this, [this] { LoadLines(true); });
    connect(m_grid, &LineGrid::typingNote, this, [this](const QString &text) {
        statusPanel(3)->setStyleSheet(QString());
        statusPanel(3)->setText(text);
    });

    // Every goods grid takes scanned codes.
    m_grid->enableScanning([this](const QString &barcode) { return scannedGoods(s(), code(), fieldText(HeaderField::Partner), barcode); });
    m_grid->setScanNewLine(readScanNewLineSetting());
    connect(m_grid, &LineGrid::scannedInto, this, [this](int row) { scannedLine(row); });
    connect(m_grid, &LineGrid::scanNote, this, [this](const QString &text) {
        statusPanel(3)->setStyleSheet(QString());
        statusPanel(3)->setText(text);
    });
    // Refusals are shown in red; typing and scan notes reset the style sheet, so the red lasts
    // only until the next note.
    connect(m_grid, &LineGrid::scanRefused, this, [this](const QString &text) {
        statusPanel(3)->setStyleSheet(QStringLiteral("color: red;"));
        statusPanel(3)->setText(text);
    });
    setTabOrder(PlHead, Grid);
}

// Names from the proposal are registered on a copy that carries this form's code; then the lines
// are written and totals recomputed.
void TMultiFrm::fillProposal(const Document &doc)
{
    TEditFrm::fillProposal(doc);
    // Names the account set lacks (a unit typed only in the catalogue) become pending, as typed ones.
    Document named = doc;
    named.code = code();
    addNewNames(s().lists(), named);
    setGridLines(doc.lines);
    RecalcTotals();
}

// A line filled by a scan runs the same two hooks as a goods cell typed and left by hand, so
// kind-specific filling happens for scans too.
void TMultiFrm::scannedLine(int row)
{
    const int goodsColumn = columnOf(LineField::Goods);
    cellEdited(row, goodsColumn);
    overlayLeft(row, goodsColumn);
}

PickList *TMultiFrm::activeOverlay() const
{
    return m_grid->activeOverlay();
}

int TMultiFrm::columnOf(LineField field) const
{
    return m_grid->columnOf(field);
}

bool TMultiFrm::isNumericColumn(int column) const
{
    return m_grid->isNumericColumn(column);
}

bool TMultiFrm::isPickColumn(int column) const
{
    return m_grid->isPickColumn(column);
}

QString TMultiFrm::cell(int row, int column) const
{
    return m_grid->cell(row, column);
}

void TMultiFrm::setCell(int row, int column, const QString &text)
{
    m_grid->setCell(row, column, text);
}

void TMultiFrm::focusCell(int row, int column)
{
    m_grid->moveTo(row, column);
}

void TMultiFrm::SetGridTitles()
{
    m_grid->setTitles();
}

// Titles and hidden columns come first, so fitting skips hidden columns. Table column c is
// description entry c-1 because column 0 is the marker. For example, a description width of 80
// raises a fitted 60 to 80, while a fitted 120 stays 120.
void TMultiFrm::FillPickLists()
{
    TEditFrm::FillPickLists();
    SetGridTitles();
    hideColumns();
    // Until the user has kept widths of their own, every title shows whole and a column with a width
    // in the kind's description keeps at least that (a missing grid.ini would otherwise make every
    // column 64 pixels wide).
    if (HasGridLayout(code())) {
        LoadGridLayout(Grid, code());
    } else {
        fitColumns(Grid, 1);
        const QList<LineColumn> columns = lineColumns(code());
        for (int i = 0; i < columns.size(); ++i) {
            const int c = i + 1;
            if (columns[i].width > 0 && !Grid->isColumnHidden(c))
                Grid->setColumnWidth(c, std::max(columns[i].width, Grid->columnWidth(c)));
        }
    }
}

bool TMultiFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse left the grid for a panel: the pick list closes and a number column becomes current.
    if ((watched == PlHead || watched == PlFooter) && event->type() == QEvent::Enter)
        m_grid->parkAt(watched == PlHead ? headerPanelColumn() : footerPanelColumn());
    return TEditFrm::eventFilter(watched, event);
}

QList<DocumentLine> TMultiFrm::gridLines() const
{
    return m_grid->lines();
}

void TMultiFrm::setGridLines(const QList<DocumentLine> &lines)
{
    m_grid->setLines(lines);
}

void TMultiFrm::gatherLines(Document &doc) const
{
    doc.lines = m_grid->enteredLines();
}

void TMultiFrm::showLines(const Document &doc)
{
    QList<LineField> fields;
    for (const LineColumn &c : m_grid->columns())
        fields.append(c.field);
    m_grid->showFields(doc.lines, fields);
}

// The engine writes back only quantity, unit price and amount, and it skips the cell being edited.
// An error whose field has no column (columnOf -1) gets no mark. The settled field is written back
// only when settleInFull holds.
void TMultiFrm::RecalcTotals()
{
    Document d;
    d.code = code();
    d.lines = gridLines();
    d.settled = fieldText(HeaderField::Settled);
    const QList<CellError> errors = computeTotals(d, settleInFull());
    m_grid->showFields(d.lines, {LineField::Quantity, LineField::UnitPrice, LineField::Amount});
    m_grid->clearMarks();
    for (const CellError &e : errors) {
        const int c = columnOf(e.field);
        if (c >= 0)
            m_grid->markCell(e.line, c, e.text, cellErrorText(code(), e));
    }
    setFieldText(HeaderField::Total, d.total);
    if (settleInFull())
        setFieldText(HeaderField::Settled, d.settled);
    totalsChanged();
}

QList<QPair<int, int>> TMultiFrm::markedCells() const
{
    return m_grid->markedCells();
}

// Lines are reloaded by the form's number. The current cell returns to row 0 and keeps the current
// column, or column 1 when the marker column or none was current.
void TMultiFrm::LoadLines(bool orderByGoods)
{
    Document d;
    d.code = code();
    d.id = EdtID->text();
    reloadLines(s(), d, orderByGoods);
    setGridLines(d.lines);
    m_grid->setCurrentQuietly(0, Grid->currentColumn() > 0 ? Grid->currentColumn() : 1);
    RecalcTotals();
}

// After the load, the column chosen by LoadLines is replaced by the kind's firstColumnAfterLoad.
void TMultiFrm::afterHeaderLoaded()
{
    LoadLines(false);
    m_grid->setCurrentQuietly(0, firstColumnAfterLoad());
}

// The pick list is closed first so its typed text reaches its cell before RecalcTotals reads the
// cells; this step never refuses the save.
bool TMultiFrm::prepareSave()
{
    m_grid->closeOverlay();
    RecalcTotals();
    return true;
}

// A line refusal without a column goes to column 1; one without a line falls through to the base
// form's handling.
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
    m_grid->closeOverlay();
    TEditFrm::clearForNext();
    // An empty list still leaves one empty row in the grid.
    setGridLines({});
    RecalcTotals();
}

// The open pick list is closed before the widths are saved; the saved layout makes HasGridLayout
// true on the next FillPickLists.
void TMultiFrm::closing()
{
    m_grid->closeOverlay();
    SaveGridLayout(Grid, code());
}

void TMultiFrm::deleteLine()
{
    m_grid->deleteLine();
}

void TMultiFrm::insertLine()
{
    m_grid->insertLine();
}

void TMultiFrm::appendLine()
{
    m_grid->appendLine();
}

} // namespace velmora
