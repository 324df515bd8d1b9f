// Stock-taking from the command line: count-sheet new, fill, show and post, the check afterwards, the
// gains and losses report, and two clients posting the same sheet at once.

#include "cli_tool.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

class TestCountSheetCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs the whole stock-taking cycle through the tool as separate processes. Stock is bought in
    // by import, counted on a sheet and posted from two clients at once. The books are then
    // checked and reported, and the adjustment is deleted to reopen the sheet.
    void countFillPostAndReport()
    {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        configureProgramFolder(appDir);
        TestCodes codes(QStringLiteral("vcnt"));
        const QString code = codes.next();
        // Every command after account creation goes through this lambda. It adds the folder and
        // account options and pins VELMORA_TODAY, so every run sees the same current day.
        auto run = [&](const QStringList &args) {
            return runTool(QStringList{QStringLiteral("--dir"), appDir, QStringLiteral("--account"), code} + args,
                           {{QStringLiteral("VELMORA_TODAY"), QStringLiteral("2026-03-20")}});
        };
        // Account creation names no account and calls runTool directly, because the account the
        // lambda's --account points at does not exist yet.
        QCOMPARE(
            runTool({QStringLiteral("--dir"), appDir, QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("盘点")})
                .exitCode,
            0);
        QFile json(appDir + QStringLiteral("buy.json"));
        QVERIFY(json.open(QIODevice::WriteOnly));
        // These quantities, 20, 3 and 8, become the book quantities the sheet shows in its 账面数量
        // column.
        json.write(R"({"documents":[{"kind":2001,"date":"2026-03-01","partner":"华丰公司","handler":"张三","lines":[
            {"goods":"茶杯","unit":"个","warehouse":"甲仓","qty":20,"price":5},
            {"goods":"茶壶","unit":"个","warehouse":"甲仓","qty":3,"price":30},
            {"goods":"茶盘","unit":"个","warehouse":"甲仓","qty":8,"price":12}]}]})");
        json.close();
        QCOMPARE(run({QStringLiteral("import"), json.fileName()}).exitCode, 0);

        ToolRun r = run({QStringLiteral("count-sheet"), QStringLiteral("new"), QStringLiteral("--warehouse"), QStringLiteral("甲仓"),
                         QStringLiteral("--date"), QStringLiteral("2026-03-10")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The sheet's number is all that new prints on standard output. It is kept to address the
        // sheet in fill, show and post.
        const QString sheet = r.out.trimmed();
        QVERIFY(sheet.startsWith(QStringLiteral("PD")));

        QFile csv(appDir + QStringLiteral("counts.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // A header row comes before the three counts, and fill reports the number of counts it
        // read, three here.
        csv.write(QStringLiteral("品名,实盘数量\n茶杯,18\n茶壶,4\n茶盘,7\n").toUtf8());
        csv.close();
        r = run({QStringLiteral("count-sheet"), QStringLiteral("fill"), sheet, csv.fileName()});
        QCOMPARE(r.out, QStringLiteral("已读入 3 个实盘数量\n"));
        r = run({QStringLiteral("count-sheet"), QStringLiteral("show"), sheet, QStringLiteral("--format"), QStringLiteral("csv")});
        // The difference is counted minus book: 18 − 20 = −2, 4 − 3 = 1 and 7 − 8 = −1, with the
        // 备注 column left empty.
        QCOMPARE(r.out, QStringLiteral("品名,单位,账面数量,实盘数量,差异,备注\n茶杯,个,20,18,-2,\n茶壶,个,3,4,1,\n茶盘,个,8,7,-1,\n"));

        // Two clients post at once: one adjustment, the other is told the sheet is posted.
        std::vector<std::unique_ptr<QProcess>> posting;
        // Both processes are started before either is waited on, so their posts can overlap. Raw
        // QProcess is used because the test must start both before reading either result.
        for (int i = 0; i < 2; ++i) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Each child inherits the test's environment without VELMORA_HOME, so --dir alone
            // chooses the folder. It also gets the same pinned day the lambda sets.
            env.remove(QStringLiteral("VELMORA_HOME"));
            env.insert(QStringLiteral("VELMORA_TODAY"), QStringLiteral("2026-03-20"));
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(VELMORA_CLI_PATH), {QStringLiteral("--dir"), appDir, QStringLiteral("--account"), code,
                                                        QStringLiteral("count-sheet"), QStringLiteral("post"), sheet});
            // The vector of unique_ptr owns each QProcess until the loop below has read its
            // output.
            posting.push_back(std::move(p));
        }
        QStringList adjustments, refusals;
        for (auto &p : posting) {
            // Each child gets up to 120000 ms, two minutes, to finish.
            QVERIFY(p->waitForFinished(120000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            const QString err = QString::fromUtf8(p->readAllStandardError()).trimmed();
            // Exit code 0 means this client posted and printed the adjustment's number; any other
            // code means it was refused with a reason on standard error.
            if (p->exitCode() == 0)
                adjustments << out;
            else
                refusals << err;
        }
        QCOMPARE(adjustments.size(), 1);
        QVERIFY(adjustments.first().startsWith(QStringLiteral("TZ")));
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().contains(QStringLiteral("已过账")), qPrintable(refusals.first()));

        // check must pass, so the race left exactly one adjustment in the books.
        r = run({QStringLiteral("check")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        r = run({QStringLiteral("report"), QStringLiteral("3026"), QStringLiteral("--from"), QStringLiteral("2026-03-01"),
                 QStringLiteral("--to"), QStringLiteral("2026-03-31"), QStringLiteral("--warehouse"), QStringLiteral("甲仓")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList rows = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 5); // titles, three goods, the footer
        QVERIFY2(rows.at(1).contains(QStringLiteral("茶杯")) && rows.at(1).contains(QStringLiteral("盘点")), qPrintable(rows.at(1)));
        r = run({QStringLiteral("report"), QStringLiteral("3003")});
        // After posting, the stock of 茶杯 equals the counted 18.
        QVERIFY2(r.out.contains(QStringLiteral("茶杯,18,")), qPrintable(r.out));

        // Taking the adjustment back unlocks the sheet.
        QCOMPARE(run({QStringLiteral("delete"), adjustments.first()}).exitCode, 0);
        r = run({QStringLiteral("count-sheet"), QStringLiteral("show"), sheet});
        // Deleting the adjustment returns the sheet to 盘点中 with its number, date and warehouse
        // intact, and 茶杯 back at its book quantity of 20.
        QVERIFY2(r.out.startsWith(QStringLiteral("盘点单 %1  日期 2026-03-10  货位 甲仓  盘点中\n").arg(sheet)), qPrintable(r.out));
        QCOMPARE(run({QStringLiteral("report"), QStringLiteral("3003")}).out.contains(QStringLiteral("茶杯,20,")), true);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Each row pairs the arguments that follow --dir and --account with text the refusal on
        // standard error must contain.
        QTest::newRow("no warehouse") << QStringList{"count-sheet", "new"} << "请用 --warehouse 指定盘点的货位";
        QTest::newRow("unknown warehouse") << QStringList{"count-sheet", "new", "--warehouse", "火星仓"} << "货位“火星仓”不存在";
        QTest::newRow("bad date") << QStringList{"count-sheet", "new", "--warehouse", "甲仓", "--date", "3/10"}
                                  << "--date 要写成 YYYY-MM-DD：3/10";
        QTest::newRow("unknown sheet") << QStringList{"count-sheet", "post", "PD000"} << "盘点单“PD000”不存在";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // Every row gets its own folder and account, so no row sees another's sheets; each must be
        // refused with exit code 2.
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        configureProgramFolder(appDir);
        TestCodes codes(QStringLiteral("vcnr"));
        const QString code = codes.next();
        QCOMPARE(
            runTool({QStringLiteral("--dir"), appDir, QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("盘点")})
                .exitCode,
            0);
        const ToolRun r = runTool(QStringList{QStringLiteral("--dir"), appDir, QStringLiteral("--account"), code} + args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

VELMORA_TEST(TestCountSheetCommands)
#include "tst_count_sheet_commands.moc"
