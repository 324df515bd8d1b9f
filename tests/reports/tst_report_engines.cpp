/*
 * Runs every report over one business fixture, flattens each result to text lines and compares
 * them with expected/catalogue.txt. allLines sets the order of the sections: the tabular runs from
 * runs(), then ledgers 3022 to 3025, then the performance statement 3015, then charts 4001 to
 * 4004. Each section opens with a "== code title [label]" line. init pins today to 2026-02-20
 * before each test and cleanup clears it, since the statement is taken for today's month. When the
 * texts differ, the full actual text is written to a temp file named after the engine.
 */
#include "test_support.h"

#include "report_fixture.h"
#include "report_text.h"

#include "app/clock.h"
#include "reports/charts.h"
#include "reports/ledger.h"
#include "reports/performance_statement.h"
#include "reports/report_runner.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace velmora;
using namespace velmora::reports;
using namespace velmora::test;

// Every report over one account set, cell by cell, against one expected text: SQLite and
// PostgreSQL run the same check, so both must give the same rows, order and figures.
class TestReportEngines : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Report code passed to runReportQuery; one code may appear in several runs.
        int code;
        ReportConditions conditions;
        // Printed in the section header so that runs of the same code with different conditions
        // can be told apart in the expected text.
        QString label;
    };

    // Each tabular code runs once over 2025-12-01..2026-01-31, then the extra runs are appended.
    // The list order is the order of sections in the expected file, so inserting a run shifts
    // every later line.
    static QList<Run> runs()
    {
        ReportConditions all;
        all.from = QDate(2025, 12, 1);
        all.to = QDate(2026, 1, 31);
        QList<Run> list;
        for (int code : tabularReportCodes())
            list << Run{code, all, QStringLiteral("2025-12-01..2026-01-31")};
        // Takes a copy of the base conditions and changes only that copy, so each extra run starts
        // from the full two-month range.
        auto with = [&](int code, const QString &label, auto change) {
            ReportConditions c = all;
            change(c);
            list << Run{code, c, label};
        };
        with(3004, QStringLiteral("goods 苹果"), [](ReportConditions &c) { c.goods = QStringLiteral("苹果"); });
        with(3005, QStringLiteral("warehouse 西库"), [](ReportConditions &c) { c.warehouse = QStringLiteral("西库"); });
        with(3016, QStringLiteral("category 水果"), [](ReportConditions &c) { c.category = QStringLiteral("水果"); });
        // One run of 3006 per sales-ranking kind, each labelled by the kind itself.
        for (const QString &kind : salesRankingKinds())
            with(3006, kind, [&](ReportConditions &c) { c.kind = kind; });
        // Widens the end date to 2026-02-28 and combines a kind with a category.
        with(3006, QStringLiteral("按类别 水果, whole period"), [](ReportConditions &c) {
            c.kind = QStringLiteral("按类别");
            c.category = QStringLiteral("水果");
            c.to = QDate(2026, 2, 28);
        });
        with(3009, QStringLiteral("January, 西库"), [](ReportConditions &c) {
            c.from = QDate(2026, 1, 1);
            c.warehouse = QStringLiteral("西库");
        });
        with(3012, QStringLiteral("goods 苹果"), [](ReportConditions &c) { c.goods = QStringLiteral("苹果"); });
        // Sets drillDownFilter, as a drill from another report would, instead of the partner
        // field; 3013 and 3014 pass opposite flags to partnerDrillDownFilter.
        with(3013, QStringLiteral("华丰公司"),
             [](ReportConditions &c) { c.drillDownFilter = partnerDrillDownFilter(false, QStringLiteral("华丰公司")); });
        with(3014, QStringLiteral("东方商场"),
             [](ReportConditions &c) { c.drillDownFilter = partnerDrillDownFilter(true, QStringLiteral("东方商场")); });
        with(3019, QStringLiteral("东方商场, whole period"), [](ReportConditions &c) {
            c.partner = QStringLiteral("东方商场");
            c.from = QDate(2025, 1, 1);
            c.to = QDate(2026, 12, 31);
        });
        // The partner name contains a single quote, so this run shows whether both engines filter
        // quoted text the same way.
        with(3020, QStringLiteral("王'记商行"), [](ReportConditions &c) { c.partner = QStringLiteral("王'记商行"); });
        with(3021, QStringLiteral("activity 销售, 西库"), [](ReportConditions &c) {
            c.activity = QStringLiteral("销售");
            c.warehouse = QStringLiteral("西库");
            c.to = QDate(2026, 2, 28);
        });
        with(3021, QStringLiteral("transfers in"), [](ReportConditions &c) { c.activity = QStringLiteral("调入"); });
        return list;
    }

    // Builds the whole actual text. Runs, ledgers, statement and charts come in this fixed order,
    // matching the expected file.
    static QStringList allLines(Database &db)
    {
        QStringList lines;
        for (const Run &run : runs()) {
            const ReportResult r = runReportQuery(db, run.code, run.conditions);
            lines << QStringLiteral("== %1 %2 [%3]").arg(run.code).arg(r.title(), run.label);
            lines << resultLines(r);
        }
        ReportConditions ledger;
        ledger.from = QDate(2025, 12, 1);
        ledger.to = QDate(2026, 1, 31);
        for (int code : {3022, 3023, 3024, 3025}) {
            // The conditions object is reused across the loop, so the partner is set on every
            // pass. 3022 gets 华丰公司, 3023 gets 东方商场, and 3024 and 3025 get an empty partner.
            ledger.partner = code == 3022 ? QStringLiteral("华丰公司") : code == 3023 ? QStringLiteral("东方商场") : QString();
            const ReportResult r = runLedger(db, code, ledger);
            lines << QStringLiteral("== %1 %2 [%3]").arg(code).arg(r.title(), ledger.partner);
            lines << resultLines(r);
        }
        // The statement uses today(); with init's date of 2026-02-20 that is February 2026, hence
        // the fixed "[2026-02]" header.
        lines << QStringLiteral("== 3015 [2026-02]") << resultLines(runPerformanceStatement(db, today()));
        for (int code : {4001, 4002, 4003, 4004})
            lines << QStringLiteral("== %1").arg(code) << chartLines(runChart(db, code));
        return lines;
    }

private Q_SLOTS:
    // Reports that depend on the current date see the same day on every run and engine.
    void init() { setToday(QDate(2026, 2, 20)); }
    void cleanup() { setToday(QDate()); }

    void everyReportGivesTheExpectedCells()
    {
        TestAccountSet set;
        ReportFixture(set.db()).business();
        const QStringList actual = allLines(set.db());

        // VELMORA_TEST_DATA, when set, overrides the directory holding expected/; otherwise
        // QFINDTESTDATA locates the file.
        const QString dataDir = qEnvironmentVariable("VELMORA_TEST_DATA");
        const QString expectedPath =
            dataDir.isEmpty() ? QFINDTESTDATA("expected/catalogue.txt") : dataDir + QStringLiteral("/expected/catalogue.txt");
        QFile f(expectedPath);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QStringLiteral("missing expected/catalogue.txt")));
        // SkipEmptyParts drops blank lines, including the one left by a trailing newline.
        const QStringList expected = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

        // On a difference, the whole actual text is left beside the test for inspection.
        if (actual != expected) {
            // The file name carries "pg" or "sqlite", so runs on the two engines do not overwrite
            // each other's output.
            QFile out(QDir::temp().filePath(QStringLiteral("velmora_catalogue_%1.txt").arg(onPostgres() ? "pg" : "sqlite")));
            if (out.open(QIODevice::WriteOnly))
                out.write(actual.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        QString section;
        // Stops at the first differing line and shows it under the last "== " header seen, so the
        // failure names the report. Counting only up to the shorter list keeps the indexes valid.
        for (int i = 0; i < qMin(actual.size(), expected.size()); ++i) {
            if (expected[i].startsWith(QStringLiteral("== ")))
                section = expected[i];
            if (actual[i] != expected[i])
                QCOMPARE(section + QStringLiteral("\n") + actual[i], section + QStringLiteral("\n") + expected[i]);
        }
        // Reached only when all shared lines match, so an extra or missing tail fails here.
        QCOMPARE(actual.size(), expected.size());
    }
};

VELMORA_TEST(TestReportEngines)
#include "tst_report_engines.moc"
