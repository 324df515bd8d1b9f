#pragma once

// Reading the report windows the way a user sees them.

#include "test_support.h"

#include "../reports/report_fixture.h"

#include "app/clock.h"
#include "app/function_registry.h"
#include "data/lookup_lists.h"
#include "reports/query_form.h"
#include "reports/report_grid_widget.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <memory>

namespace velmora::test {

// An account set with three months of business, its lookup lists loaded, as the super user.
struct ReportWindowSet
{
    TestAccountSet set;

    ReportWindowSet()
    {
        ReportFixture(set.db()).business();
        set.session().lists().LoadLookupLists(set.db(), [](int) {});
        set.session().CurrentOperator = QStringLiteral("超级用户");
    }
};

inline std::unique_ptr<TQueryFrm> openReport(int code)
{
    SelectFunction(code);
    auto frm = std::make_unique<TQueryFrm>();
    frm->show();
    return frm;
}

// Titles of the shown columns, each shown row and the footer, cells joined by " | ".
inline QStringList gridLines(const ReportGridWidget *grid)
{
    const QTableView *view = grid->view();
    const QAbstractItemModel *m = view->model();
    QList<int> shown;
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!view->horizontalHeader()->isSectionHidden(c))
            shown << c;
    }
    QStringList lines;
    QStringList cells;
    for (int c : shown)
        cells << m->headerData(c, Qt::Horizontal).toString();
    lines << cells.join(QStringLiteral(" | "));
    for (int r = 0; r < m->rowCount(); ++r) {
        cells.clear();
        for (int c : shown)
            cells << m->index(r, c).data().toString();
        lines << cells.join(QStringLiteral(" | "));
    }
    cells.clear();
    for (int c : shown)
        cells << grid->footerText(c);
    lines << QStringLiteral("footer: ") + cells.join(QStringLiteral(" | "));
    return lines;
}

inline void clickTitle(ReportGridWidget *grid, int column)
{
    QHeaderView *header = grid->view()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace velmora::test
