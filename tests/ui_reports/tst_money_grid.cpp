/*
 * Builds a ReportResult by hand, with a text column and a money column summed in the footer, shows
 * it in a ReportGridWidget and checks three things: the footer sum, the ascending order after a
 * title click, and right alignment. The data rows pick sums that a double cannot hold to the cent.
 * For example, near 2×10^14 a double steps in units of 1/32, yet the footer must read an exact
 * .43.
 */
#include "report_window_helpers.h"

#include "app/text_format.h"
#include "reports/report_grid_widget.h"
#include "reports/report_result.h"

#include <QHeaderView>
#include <QTableView>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

// The report grid on screen shows money cells and footer sums exactly to the cent, with thousands
// separators, and sorts them by value.
class TestMoneyGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moneyIsShownToTheCent_data()
    {
        QTest::addColumn<QList<double>>("cells");
        QTest::addColumn<QStringList>("shown"); // ascending by value after a click on the title
        QTest::addColumn<QString>("footer");
        // 0.1+0.2 as a double is 0.30000000000000004; it must show as 0.3, and the footer must
        // show 0.6.
        QTest::newRow("0.1 + 0.2") << QList<double>{0.2, 0.1, 0.1 + 0.2} << QStringList{"0.1", "0.2", "0.3"} << "0.6";
        QList<double> big(201, 999999999999.99);
        big << 234567890125.44;
        QStringList bigShown{"234,567,890,125.44"};
        bigShown << QStringList(201, "999,999,999,999.99");
        // 201 × 999,999,999,999.99 is 200,999,999,999,997.99, and adding 234,567,890,125.44 gives
        // 201,234,567,890,123.43.
        QTest::newRow("sum above 10^14") << big << bigShown << "201,234,567,890,123.43";
        // 11 × -999,999,999,999.99 gives -10,999,999,999,999.89.
        QTest::newRow("negative sum above 10^13")
            << QList<double>(11, -999999999999.99) << QStringList(11, "-999,999,999,999.99") << "-10,999,999,999,999.89";
    }

    void moneyIsShownToTheCent()
    {
        QFETCH(QList<double>, cells);
        QFETCH(QStringList, shown);
        QFETCH(QString, footer);
        ReportResult r(3002, QStringLiteral("应收账款汇总表"),
                       {{QStringLiteral("往来单位"), ColumnType::Text}, {QStringLiteral("债权金额"), ColumnType::Money}});
        // Only column 1 is summed, and column 0 of the footer reads 合计.
        r.footerSumColumns = {1};
        for (double v : cells) {
            const int row = r.appendRow();
            r.setText(row, 0, QStringLiteral("东方商场"));
            r.setNumber(row, 1, v);
        }
        ReportGridWidget grid;
        grid.resize(600, 400);
        grid.show();
        grid.showResult(&r);
        grid.fitColumns();
        QCOMPARE(grid.footerText(0), QStringLiteral("合计"));
        // The expected footer is compared after groupThousands, so it is written with separators.
        QCOMPARE(groupThousands(grid.footerText(1)), footer);
        // Emitting sectionClicked drives the sort without a mouse event, unlike clickTitle.
        Q_EMIT grid.view()->horizontalHeader()->sectionClicked(1);
        QStringList texts;
        const QAbstractItemModel *m = grid.view()->model();
        for (int row = 0; row < m->rowCount(); ++row)
            texts << m->index(row, 1).data().toString();
        QCOMPARE(texts, shown);
        QCOMPARE(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    }
};

VELMORA_TEST(TestMoneyGrid)
#include "tst_money_grid.moc"
