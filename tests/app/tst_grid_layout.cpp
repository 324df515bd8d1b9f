/*
 * Checks the grid.ini store of column widths. loadGridWidths reads one code's section and merges
 * it with the columns the form currently shows: 64 for a shown column without a usable width, -1
 * for a hidden one. saveGridWidths rewrites one section and keeps the others. The report functions
 * use a separate section numbered by the code with 8 appended, and 0-based keys. Every test works
 * in a QTemporaryDir.
 */
#include "test_support.h"

#include "app/grid_layout.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// The result is empty when the file cannot be opened, so a missing file reads as empty text.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadWidths_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: no grid.ini
        QTest::addColumn<QList<bool>>("shown"); // columns 1..n-1
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("no file") << QByteArray() << QList<bool>{true, true, false} << QList<int>{64, 64, -1};
        QTest::newRow("stored widths") << QByteArray("[2001]\r\n1=80\r\n2=120\r\n3=45\r\n") << QList<bool>{true, true, true}
                                       << QList<int>{80, 120, 45};
        QTest::newRow("hidden by the form stays hidden")
            << QByteArray("[2001]\r\n1=80\r\n2=120\r\n") << QList<bool>{true, false} << QList<int>{80, -1};
        // A saved -1 is ignored when the form now shows the column, which falls back to 64.
        QTest::newRow("saved hidden, shown now")
            << QByteArray("[2001]\r\n1=80\r\n2=-1\r\n") << QList<bool>{true, true} << QList<int>{80, 64};
        // "wide" is not a number, so column 1 gets 64; key 2 is absent and also gets 64.
        QTest::newRow("missing and non-numeric keys")
            << QByteArray("[2001]\r\n1=wide\r\n3=70\r\n") << QList<bool>{true, true, true} << QList<int>{64, 64, 70};
        // Only the exact [2001] header counts. [2002] and the report section [20018] are skipped,
        // leaving the default 64.
        QTest::newRow("another section is not read")
            << QByteArray("[2002]\r\n1=99\r\n[20018]\r\n1=98\r\n") << QList<bool>{true} << QList<int>{64};
        // Bytes that are not ini text give the defaults instead of an error.
        QTest::newRow("unreadable file") << QByteArray("\0\x01\x02", 3) << QList<bool>{true, false} << QList<int>{64, -1};
    }

    void loadWidths()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<bool>, shown);
        QFETCH(QList<int>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.ini"));
        // Empty data writes no file at all, which exercises the missing-file path.
        if (!file.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        QCOMPARE(loadGridWidths(path, 2001, shown), expected);
    }

    // The browser and the form of one code share a section; the later save decides, other sections stay.
    void saveThenLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.ini"));
        QVERIFY(saveGridWidths(path, 2001, {90, -1, 150}));
        QVERIFY(saveGridWidths(path, 2002, {33}));
        QVERIFY(saveGridWidths(path, 2001, {91, 72, 151}));
        // The second save for 2001 replaces its section in place, ahead of [2002]. Keys are
        // 1-based, lines end in CRLF, and a blank line follows each section.
        QCOMPARE(QString::fromUtf8(readFile(path)), QStringLiteral("[2001]\r\n1=91\r\n2=72\r\n3=151\r\n\r\n[2002]\r\n1=33\r\n\r\n"));
        QCOMPARE(loadGridWidths(path, 2001, {true, true, true}), (QList<int>{91, 72, 151}));
        QCOMPARE(loadGridWidths(path, 2002, {true}), QList<int>{33});
    }

    void reportGridSection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("grid.ini"));
        QVERIFY(saveGridWidths(path, 3001, {10}));
        // Report widths for 3001 go to [30018] with keys from 0, apart from the grid section
        // [3001].
        QVERIFY(saveReportGridWidths(path, 3001, {120, 80, 200}));
        // Saving fewer columns later keeps what the section held.
        QVERIFY(saveReportGridWidths(path, 3001, {121}));
        const QString text = QString::fromUtf8(readFile(path));
        QVERIFY2(text.contains(QStringLiteral("[30018]\r\n0=121\r\n1=80\r\n2=200\r\n")), qPrintable(text));
        // Asking for four columns gives the three saved widths and the default 64 for the fourth.
        QCOMPARE(loadReportGridWidths(path, 3001, 4), (QList<int>{121, 80, 200, 64}));
        QCOMPARE(loadGridWidths(path, 3001, {true}), QList<int>{10});
        // The section number is the code times ten plus 8: 9310 becomes 93108.
        QCOMPARE(reportLayoutSection(9310), 93108);
    }
};

VELMORA_TEST(TestGridLayout)
#include "tst_grid_layout.moc"
