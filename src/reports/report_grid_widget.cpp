/*
 * Shows a report result in a table without copying it. ReportTableModel reads cells straight from
 * the result and keeps only a permutation of rows (m_order), which sorting rebuilds and resetting
 * clears. ReportGridWidget puts a QTableView and a footer strip in one layout. A title click
 * toggles the sort order and calls the model's sort, and showResult drops the sort again. The
 * footer strip repaints whenever the header's sections or the horizontal scroll change, so its
 * cells stay under their columns. Double clicks and exports go through resultRow, so they see the
 * rows in their current shown order.
 */
#include "reports/report_grid_widget.h"

#include "app/text_format.h"
#include "data/pinyin.h"
#include "reports/grid_export.h"
#include "reports/report_result.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora {

using reports::ColumnType;
using reports::ReportResult;

namespace {

// Statements 3019 and 3020 flag negative amounts owed (column 5) and settled (column 6).
bool flagsNegatives(int code, int column)
{
    return (code == 3019 || code == 3020) && (column == 5 || column == 6);
}

// A fitted column's width is held between these bounds: a 500-pixel fit becomes 320, a 30-pixel
// fit becomes 64.
constexpr int DefaultFitMinimum = 64;
constexpr int DefaultFitMaximum = 320;

// Figure columns are drawn right-aligned with thousands grouped, both in the cells and in the
// footer.
bool isNumberColumn(const ReportResult &r, int column)
{
    return r.column(column).isFigure();
}

} // namespace

ReportTableModel::ReportTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void ReportTableModel::setResult(const ReportResult *result)
{
    // The old order indexes the old result's rows, so it is cleared inside the reset; views then
    // re-read row and column counts.
    beginResetModel();
    m_result = result;
    m_order.clear();
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children, and no result means an empty grid.
    return parent.isValid() || !m_result ? 0 : m_result->rowCount();
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_result ? 0 : m_result->columnCount();
}

int ReportTableModel::resultRow(int gridRow) const
{
    // -1 stands for no row; data, isAlarmCell and the double-click handler all stop on it.
    if (!m_result || gridRow < 0 || gridRow >= m_result->rowCount())
        return -1;
    // Example: after a sort gives m_order {2,0,1}, grid row 0 shows result row 2.
    return m_order.empty() ? gridRow : m_order[size_t(gridRow)];
}

bool ReportTableModel::isAlarmCell(int gridRow, int column) const
{
    const int row = resultRow(gridRow);
    // The row test comes first, so m_result is never dereferenced while it is null.
    if (row < 0 || !flagsNegatives(m_result->code(), column))
        return false;
    // Only a non-null value below zero is flagged; zero is not.
    return !m_result->isNull(row, column) && m_result->number(row, column) < 0;
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    // resultRow gives -1 without a result, so the m_result uses below only run with one.
    const int row = resultRow(index.row());
    if (row < 0 || index.column() < 0 || index.column() >= m_result->columnCount())
        return {};
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // The result's own text is shown (money with its cents); figures only get thousands
        // separators added.
        return isNumberColumn(*m_result, column) ? groupThousands(m_result->text(row, column)) : m_result->text(row, column);
    case Qt::TextAlignmentRole:
        return isNumberColumn(*m_result, column) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole: return isAlarmCell(index.row(), column) ? QVariant(QColor(Qt::red)) : QVariant();
    case Qt::ForegroundRole: return isAlarmCell(index.row(), column) ? QVariant(QColor(Qt::yellow)) : QVariant();
    default: return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers, other roles and out-of-range sections fall back to the base class default.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !m_result || section < 0 || section >= m_result->columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    return m_result->column(section).title;
}

void ReportTableModel::sort(int column, Qt::SortOrder order)
{
    if (!m_result || column < 0 || column >= m_result->columnCount())
        return;
    // Views must be told before the persistent indexes are read and m_order changes; layoutChanged
    // at the end closes the pair.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The previous order is needed to turn each persistent index's old grid row back into a result
    // row.
    std::vector<int> oldOrder = m_order;
    std::vector<int> rows(size_t(m_result->rowCount()));
    // Each sort starts from the query order, not the previous sort's order. Ties therefore keep
    // query order.
    std::iota(rows.begin(), rows.end(), 0);
    const ReportResult &r = *m_result;
    // NULL sorts before every value; a comparison returns <0, 0 or >0.
    auto compare = [&](int a, int b) -> int {
        const bool na = r.isNull(a, column), nb = r.isNull(b, column);
        if (na || nb)
            return int(nb) - int(na);
        switch (r.column(column).type) {
        case ColumnType::Number:
        case ColumnType::Money:
        case ColumnType::Quantity:
        case ColumnType::Price: {
            const double x = r.number(a, column), y = r.number(b, column);
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case ColumnType::Date: {
            const qint64 x = r.date(a, column).toJulianDay(), y = r.date(b, column).toJulianDay();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case ColumnType::Text: return pinyin::compare(r.text(a, column), r.text(b, column));
        }
        return 0;
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return compare(a, b) < 0; });
    else
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return compare(a, b) > 0; });
    m_order = std::move(rows);
    // Keep selections and the current cell on the rows they were on.
    std::vector<int> gridRowOf(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        gridRowOf[size_t(m_order[i])] = int(i);
    QModelIndexList after;
    for (const QModelIndex &idx : before) {
        // Example: unsorted, an index on grid row 0 is result row 0. With the new order {2,0,1},
        // gridRowOf[0] is 1, so the index moves to grid row 1.
        const int oldResultRow = oldOrder.empty() ? idx.row() : oldOrder[size_t(idx.row())];
        after << index(gridRowOf[size_t(oldResultRow)], idx.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

namespace {

// The footer row: one cell under each shown column of the table, following its widths and scrolling.
class FooterStrip : public QWidget
{
public:
    FooterStrip(QTableView *view, ReportTableModel *model, QWidget *parent) : QWidget(parent), m_view(view), m_model(model)
    {
        setFixedHeight(fontMetrics().height() + 8);
        QHeaderView *header = view->horizontalHeader();
        // Any change to section sizes, section order, header geometry, horizontal scroll or the
        // model's result moves or changes the footer cells, so each one triggers a repaint.
        connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
        connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
        connect(model, &QAbstractItemModel::modelReset, this, qOverload<>(&QWidget::update));
    }

    QString text(int column) const
    {
        const ReportResult *r = m_model->result();
        if (!r || column < 0 || column >= r->columnCount())
            return QString();
        // The result decides the cell text: "合计", a formatted sum, or empty.
        return r->footerText(column);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The background is filled even without a result, so the strip never shows stale paint.
        p.fillRect(rect(), palette().window());
        const ReportResult *r = m_model->result();
        if (!r)
            return;
        QHeaderView *header = m_view->horizontalHeader();
        // Cells start where the table's viewport starts inside the table.
        const int origin = m_view->mapTo(parentWidget(), m_view->viewport()->geometry().topLeft()).x() - x();
        // Clipping to the viewport's width keeps cells scrolled off the left edge from painting
        // where the table's vertical header sits.
        p.setClipRect(QRect(origin, 0, m_view->viewport()->width(), height()));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        for (int c = 0; c < r->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // sectionViewportPosition follows visual order and scrolling. Example: with origin 30
            // and a section at -50, the cell starts at x = -20 and is clipped.
            const QRect cell(origin + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
            p.setPen(palette().color(QPalette::Mid));
            // Borders are drawn for empty cells too, so every shown column has a cell under it.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QString t = text(c);
            if (t.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::WindowText));
            // The "合计" label is drawn left-aligned and ungrouped even when it sits under a figure
            // column.
            const bool figure = isNumberColumn(*r, c) && t != QStringLiteral("合计");
            p.drawText(cell.adjusted(3, 0, -3, 0), (figure ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       figure ? groupThousands(t) : t);
        }
    }

private:
    QTableView *m_view;
    ReportTableModel *m_model;
};

} // namespace

ReportGridWidget::ReportGridWidget(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new QTableView(this);
    m_model = new ReportTableModel(this);
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows get a fixed height of the font height plus 6, and users cannot resize them.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setWordWrap(false);
    // The last column takes the room left, so the grid uses the window's width.
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Titles are buttons with sort markers; the model sorts, the query order stands until a click.
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, &ReportGridWidget::titleClicked);
    // The signal carries the result row, not the grid row, so a sorted grid still activates the
    // record that was clicked.
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_model->resultRow(index.row());
        if (row >= 0)
            Q_EMIT rowActivated(row);
    });
    layout->addWidget(m_view, 1);
    m_footer = new FooterStrip(m_view, m_model, this);
    layout->addWidget(m_footer);
}

void ReportGridWidget::showResult(const ReportResult *result, const QList<int> &widths)
{
    // setResult clears the model's order, so the header's sort state and marker are reset to
    // match.
    m_sortColumn = -1;
    m_view->horizontalHeader()->setSortIndicatorShown(false);
    m_model->setResult(result);
    if (result) {
        QHeaderView *header = m_view->horizontalHeader();
        for (int c = 0; c < result->columnCount(); ++c) {
            header->setSectionHidden(c, result->isHidden(c));
            // Only positive widths are applied, so the -1 that columnWidths gives for hidden
            // columns leaves that section's size alone.
            if (c < widths.size() && widths[c] > 0)
                header->resizeSection(c, widths[c]);
        }
    }
    // The footer strip takes up room only when the result has a footer.
    m_footer->setVisible(result && result->hasFooter());
    m_footer->update();
}

void ReportGridWidget::fitColumns()
{
    const ReportResult *r = m_model->result();
    if (!r)
        return;
    QHeaderView *header = m_view->horizontalHeader();
    // The footer paints in bold, so it is measured in bold.
    QFont bold = m_footer->font();
    bold.setBold(true);
    const QFontMetrics footerMetrics(bold);
    for (int c = 0; c < r->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // resizeColumnToContents sizes the column to its title and rows; the footer text plus 10
        // pixels of padding is then compared with it.
        m_view->resizeColumnToContents(c);
        const int contents = header->sectionSize(c);
        const int footer = footerMetrics.horizontalAdvance(groupThousands(footerText(c))) + 10;
        // Example: contents 40 and footer 70 give 70; contents 500 gives 320; contents 30 with no
        // wider footer gives 64.
        header->resizeSection(c, qBound(DefaultFitMinimum, qMax(contents, footer), DefaultFitMaximum));
    }
}

QList<int> ReportGridWidget::columnWidths() const
{
    QList<int> widths;
    QHeaderView *header = m_view->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c)
        widths << (header->isSectionHidden(c) ? -1 : header->sectionSize(c));
    return widths;
}

QString ReportGridWidget::footerText(int column) const
{
    // m_footer is created as a FooterStrip in the constructor, which makes this cast hold.
    return static_cast<FooterStrip *>(m_footer)->text(column);
}

int ReportGridWidget::footerHeight() const
{
    return m_footer->height();
}

reports::GridExport ReportGridWidget::exportView(const QString &title, const QString &conditions) const
{
    reports::GridExport g;
    g.title = title;
    g.conditions = conditions;
    const ReportResult *r = m_model->result();
    if (!r)
        return g;
    QHeaderView *header = m_view->horizontalHeader();
    QList<int> shown;
    // Walking visual positions and mapping them back to logical columns exports moved columns in
    // their shown order.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (!header->isSectionHidden(c))
            shown << c;
    }
    for (int c : shown)
        g.columns.append({r->column(c).title, header->sectionSize(c)});
    g.rowCount = r->rowCount();
    const ReportTableModel *model = m_model;
    // The lambda holds the model pointer and a copy of the shown columns. Each cell is looked up
    // through resultRow when written, so it follows the sort in force at that moment, and the
    // result must still exist then.
    g.cell = [model, shown](int row, int column) { return model->result()->value(model->resultRow(row), shown[column]); };
    if (r->hasFooter()) {
        // Footer values follow the same shown columns, so they line up with the exported cells.
        for (int c : shown)
            g.footer << r->footer(c);
    }
    return g;
}

void ReportGridWidget::titleClicked(int column)
{
    if (!m_model->result() || column < 0)
        return;
    // Clicking the ascending column again switches it to descending; any other click sorts
    // ascending. Example: col 2 → ascending, col 2 → descending, col 2 → ascending, col 3 →
    // ascending.
    m_sortOrder = (column == m_sortColumn && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortColumn = column;
    QHeaderView *header = m_view->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_sortOrder);
    m_model->sort(column, m_sortOrder);
}

} // namespace velmora
