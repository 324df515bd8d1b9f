/*
 * Checks, for several report codes, the report window that embeds the date-range condition: its
 * search panel height, its caption, its default start date and how each code treats the first box
 * on search and on reset. Each data row builds a ReportWindowSet, opens the report with
 * openReport, widens the period, fills the box, triggers search, and compares the grid's row count
 * and its non-empty shown footer cells. init pins today at 2026-01-31, so the expected default
 * start is 2026-01-01.
 */
#include "report_window_helpers.h"

#include "documents/condition_dialog.h"
#include "documents/pick_list_widget.h"
#include "reports/date_condition_widget.h"

#include <QAction>
#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The cast is unchecked, so this only fits reports whose condition is a ReportDateCondition, as
// every code in this file's data is.
TConDFrm *conditionOf(TQueryFrm &frm)
{
    return static_cast<ReportDateCondition *>(frm.condition)->frm;
}

} // namespace

// The reports that embed the date-range condition window read its period and boxes by code.
class TestDateConditionReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setToday(QDate(2026, 1, 31)); }
    void cleanup() { setToday(QDate()); }

    void boxesByCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("box1");
        QTest::addColumn<int>("panelHeight");
        QTest::addColumn<QString>("box1After");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("footer"); // footer cells of the shown columns that are not empty

        QTest::newRow("3010 one supplier's purchases")
            << 3010 << QStringLiteral("华丰公司") << 70 << QStringLiteral("华丰公司") << 1 << QStringList{"合计", "100", "1000"};
        QTest::newRow("3019 one customer's statement")
            << 3019 << QStringLiteral("东方商场") << 70 << QStringLiteral("东方商场") << 9 << QStringList{"合计", "845", "435"};
        // An unknown value in the first box is rewritten to 按货品 on search, and this code's panel
        // is 83 high instead of 70.
        QTest::newRow("3006 an unknown query kind reads as 按货品")
            << 3006 << QStringLiteral("乱写") << 83 << QStringLiteral("按货品") << 3 << QStringList{"合计", "83", "687"};
        // A null QString as box1After means the search empties a warehouse name that is not in the
        // list.
        QTest::newRow("3009 a warehouse not in the list is cleared")
            << 3009 << QStringLiteral("北库") << 83 << QString() << 4 << QStringList{"合计"};
    }

    void boxesByCode()
    {
        QFETCH(int, code);
        QFETCH(QString, box1);
        QFETCH(int, panelHeight);
        QFETCH(QString, box1After);
        QFETCH(int, rows);
        QFETCH(QStringList, footer);

        ReportWindowSet data;
        auto frm = openReport(code);
        TConDFrm *c = conditionOf(*frm);
        QCOMPARE(frm->PNSearch->height(), panelHeight);
        QCOMPARE(c->Panel1->text(), FunctionRegistry::find(code)->caption);
        QCOMPARE(c->dtfrom->date(), QDate(2026, 1, 1));
        // The period runs from 2025-11-01 to 2026-12-31 so that all of the fixture's business
        // falls inside it.
        c->dtfrom->setDate(QDate(2025, 11, 1));
        c->dtto->setDate(QDate(2026, 12, 31));
        c->cb1->setText(box1);
        frm->TBSearch->trigger();
        QCOMPARE(c->cb1->text(), box1After);
        QCOMPARE(frm->grid->view()->model()->rowCount(), rows);
        QStringList shownFooter;
        for (int col = 0; col < frm->grid->view()->model()->columnCount(); ++col) {
            const QString t = frm->grid->footerText(col);
            // Empty and hidden cells are skipped so the list lines up with the expected one, e.g.
            // {"合计"} for 3009.
            if (!t.isEmpty() && !frm->grid->view()->isColumnHidden(col))
                shownFooter << t;
        }
        // Only the leading cells are compared, so extra footer cells after the expected ones do
        // not fail the row.
        QCOMPARE(shownFooter.mid(0, footer.size()), footer);

        // 重置 empties the boxes and keeps the period.
        frm->TBReset->trigger();
        QCOMPARE(c->cb1->text(), QString());
        // Reset keeps the user's 2025-11-01 rather than going back to the default start of
        // 2026-01-01.
        QCOMPARE(c->dtfrom->date(), QDate(2025, 11, 1));
    }
};

VELMORA_TEST(TestDateConditionReports)
#include "tst_date_condition_reports.moc"
