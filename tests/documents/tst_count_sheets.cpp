/*
 * Tests count sheets (盘点单) through creation, counting, saving, posting and take-back, and tests
 * reading counts from CSV and XLSX files. Helpers in the anonymous namespace stock one shop,
 * create a sheet for a warehouse and date, flatten its lines to "goods book counted" strings, mark
 * counts and build XLSX bytes with libxlsxwriter. A sheet is made by createCountSheet, edited in
 * memory, kept with saveCountSheet and reloaded with loadCountSheet. postCountSheet takes only an
 * id, so counts must be saved before posting. Posting books a 2013 document whose lines are
 * counted minus book.
 */
#include "document_fixture.h"

#include "data/goods_kinds.h"
#include "documents/count_sheet.h"
#include "documents/integrity.h"

#include <xlsxwriter.h>

#include "app/text_format.h"

#include <QStringEncoder>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::test;

namespace {

// Takes the document by value and returns it with its date moved to that day of the month.
Document dated(Document d, int day)
{
    d.date = QDate(2026, 3, day);
    return d;
}

// 甲仓 holds 茶杯 15, 茶壶 3, 茶盘 8 on the 10th; 乙仓 holds 茶壶 2.
void stockTheShop(DocumentSet &set)
{
    // Worked stock: 茶杯 is bought 20 and sold 5, leaving 15; 茶壶 is bought 5 and moves 2 to 乙仓,
    // leaving 3 in 甲仓; 茶盘 is bought 8.
    Document buy = dated(newDocument(2001, QStringLiteral("华丰公司"),
                                     {goodsLine(QStringLiteral("茶杯"), "20", "5", QStringLiteral("甲仓")),
                                      goodsLine(QStringLiteral("茶壶"), "5", "30", QStringLiteral("甲仓")),
                                      goodsLine(QStringLiteral("茶盘"), "8", "12", QStringLiteral("甲仓"))}),
                         1);
    set.saveOk(buy);
    Document sale =
        dated(newDocument(2002, QStringLiteral("东方商场"), {goodsLine(QStringLiteral("茶杯"), "5", "9", QStringLiteral("甲仓"))}), 3);
    // The sale's cost prices are filled before it is saved; the purchase and the transfer are
    // saved as built.
    fillCostPrices(set.session(), sale);
    set.saveOk(sale);
    Document move = dated(
        newDocument(2012, QString(), {transferLine(QStringLiteral("茶壶"), "2", "30", QStringLiteral("甲仓"), QStringLiteral("乙仓"))}), 4);
    set.saveOk(move);
}

// createCountSheet fills the sheet in place with its id and generated lines. The default day
// matches the stock comment above.
CountSheet newSheet(DocumentSet &set, int day = 10)
{
    CountSheet sheet;
    sheet.warehouse = QStringLiteral("甲仓");
    sheet.date = QDate(2026, 3, day);
    sheet.handler = QStringLiteral("李四");
    createCountSheet(set.session(), sheet);
    return sheet;
}

QStringList linesOf(const CountSheet &sheet)
{
    // An uncounted line prints "-" for its count; formatNumber prints 15 for 15.0 and 7.5 for 7.5.
    QStringList out;
    for (const CountLine &l : sheet.lines)
        out << QStringLiteral("%1 %2 %3")
                   .arg(l.goods, formatNumber(l.book), l.counted ? formatNumber(l.countedQuantity) : QStringLiteral("-"));
    return out;
}

void count(CountSheet &sheet, const QString &goods, double quantity)
{
    // Every line with that goods name is marked; an unknown name leaves the sheet as it was.
    for (CountLine &l : sheet.lines) {
        if (l.goods == goods) {
            l.counted = true;
            l.countedQuantity = quantity;
        }
    }
}

QByteArray xlsx(const QList<QStringList> &rows)
{
    // The temporary directory and its file are removed when the function returns, after the bytes
    // have been read.
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/counts.xlsx")).toLocal8Bit();
    lxw_workbook *book = workbook_new(path.constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            bool number = false;
            // Cells that parse as numbers are written as numeric cells and the rest as UTF-8
            // strings, so the reader sees "6" as a number cell.
            const double v = rows[r][c].toDouble(&number);
            if (number)
                worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v, nullptr);
            else
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
        }
    }
    // workbook_close writes the file to disk; it must run before the file is opened for reading.
    workbook_close(book);
    QFile f(QString::fromLocal8Bit(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

// 盘点单: the lines 生成 makes, counts typed or read from a file, 过账 into one adjustment, take-back.
class TestCountSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The shop's case: two goods short, one over; 过账 books one adjustment of the three differences
    // and locks the sheet; deleting the adjustment unlocks it and gives the stock back.
    void countPostAndTakeBack()
    {
        DocumentSet set;
        stockTheShop(set);
        CountSheet sheet = newSheet(set);
        QVERIFY(sheet.id.startsWith(QStringLiteral("PD")));
        // Generated lines carry the book quantity on the sheet's date, and no line starts counted.
        QCOMPARE(linesOf(sheet), (QStringList{"茶杯 15 -", "茶壶 3 -", "茶盘 8 -"}));

        count(sheet, QStringLiteral("茶杯"), 13);
        saveCountSheet(set.session(), sheet);
        // Continued another day: what was counted is still there.
        sheet = loadCountSheet(set.session(), sheet.id);
        QCOMPARE(linesOf(sheet), (QStringList{"茶杯 15 13", "茶壶 3 -", "茶盘 8 -"}));
        // Posting is refused while any line is still uncounted.
        QVERIFY_THROWS_EXCEPTION(UserError, postCountSheet(set.session(), sheet.id));
        count(sheet, QStringLiteral("茶壶"), 4);
        count(sheet, QStringLiteral("茶盘"), 7);
        saveCountSheet(set.session(), sheet);

        const QString adjustment = postCountSheet(set.session(), sheet.id);
        QVERIFY(!adjustment.isEmpty());
        const Document booked = loadDocument(set.session(), 2013, adjustment);
        QCOMPARE(booked.reason, QStringLiteral("盘点"));
        QCOMPARE(booked.voucher, sheet.id);
        QCOMPARE(booked.warehouse, QStringLiteral("甲仓"));
        QStringList quantities;
        for (const DocumentLine &l : booked.lines)
            quantities << l.goods + QLatin1Char(' ') + l.quantity;
        // Each line is counted minus book: 13-15 = -2, 4-3 = 1, 7-8 = -1.
        QCOMPARE(quantities, (QStringList{"茶杯 -2", "茶壶 1", "茶盘 -1"}));
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 13.0);
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶壶")), 4.0);
        // Only 甲仓 is adjusted; 乙仓 keeps its 2 茶壶.
        QCOMPARE(set.stock(QStringLiteral("乙仓"), QStringLiteral("茶壶")), 2.0);
        QCOMPARE(checkAccountSet(set.db()), QStringList());

        sheet = loadCountSheet(set.session(), sheet.id);
        QVERIFY(sheet.posted);
        QCOMPARE(sheet.stateText(), QStringLiteral("已过账"));
        QCOMPARE(sheet.adjustment, adjustment);
        // Once posted, the sheet can be neither posted again nor saved.
        QVERIFY_THROWS_EXCEPTION(UserError, postCountSheet(set.session(), sheet.id));
        QVERIFY_THROWS_EXCEPTION(UserError, saveCountSheet(set.session(), sheet));

        // The check finds an adjustment changed by hand afterwards.
        set.db().exec(QStringLiteral("update t_inoutd set num=-3 where id='%1' and num=-2").arg(adjustment));
        QCOMPARE(countSheetMismatches(set.db()).size(), 1);
        set.db().exec(QStringLiteral("update t_inoutd set num=-2 where id='%1' and num=-3").arg(adjustment));

        // Deleting the adjustment unlocks the sheet and returns 茶杯 to 15.
        deleteDocuments(set.session(), 2013, {adjustment});
        sheet = loadCountSheet(set.session(), sheet.id);
        QVERIFY(!sheet.posted);
        QCOMPARE(sheet.stateText(), QStringLiteral("盘点中"));
        QCOMPARE(set.stock(QStringLiteral("甲仓"), QStringLiteral("茶杯")), 15.0);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
        // Posted again after the take-back: one adjustment again.
        QVERIFY(!postCountSheet(set.session(), sheet.id).isEmpty());
        // Only one 2013 document exists, because the first adjustment was deleted before posting
        // again.
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2013")), 1);
    }

    // 过账 takes the book quantities again on the count date: a sale back-dated before it after the sheet
    // was made counts; documents dated after it are listed and do not.
    void bookQuantityIsTakenAgainWhenPosting()
    {
        DocumentSet set;
        stockTheShop(set);
        CountSheet sheet = newSheet(set);
        // A sale of 1 茶杯 dated before the count date, saved after the sheet was made: the book
        // becomes 14, which the count matches.
        Document early =
            dated(newDocument(2002, QStringLiteral("东方商场"), {goodsLine(QStringLiteral("茶杯"), "1", "9", QStringLiteral("甲仓"))}), 8);
        fillCostPrices(set.session(), early);
        set.saveOk(early);
        // A purchase dated after the count date must not change the 茶盘 book of 8; laterDocuments
        // lists it alone.
        Document late = dated(
            newDocument(2001, QStringLiteral("华丰公司"), {goodsLine(QStringLiteral("茶盘"), "5", "12", QStringLiteral("甲仓"))}), 12);
        const QString lateId = set.saveOk(late);
        const QList<LaterDocument> later = laterDocuments(set.session(), sheet);
        QCOMPARE(later.size(), 1);
        QCOMPARE(later.first().id, lateId);

        count(sheet, QStringLiteral("茶杯"), 14);
        count(sheet, QStringLiteral("茶壶"), 3);
        count(sheet, QStringLiteral("茶盘"), 8);
        saveCountSheet(set.session(), sheet);
        // Nothing differs from the books of the 10th: no adjustment, the sheet is posted all the same.
        QCOMPARE(postCountSheet(set.session(), sheet.id), QString());
        QVERIFY(loadCountSheet(set.session(), sheet.id).posted);
        QCOMPARE(set.count(QStringLiteral("t_inout"), QStringLiteral("billtype=2013")), 0);
        QCOMPARE(checkAccountSet(set.db()), QStringList());
    }

    // A category, with or without the goods at zero.
    void generatedLines_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("withZero");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("goods with stock") << QString() << false << QStringList{"茶杯 15 -", "茶壶 3 -", "茶盘 8 -"};
        QTest::newRow("and the goods at zero") << QString() << true << QStringList{"茶杯 15 -", "茶壶 3 -", "茶盘 8 -", "桌布 0 -"};
        QTest::newRow("a category") << QStringLiteral("茶具") << false << QStringList{"茶杯 15 -", "茶壶 3 -"};
    }

    void generatedLines()
    {
        QFETCH(QString, category);
        QFETCH(bool, withZero);
        QFETCH(QStringList, lines);
        DocumentSet set;
        stockTheShop(set);
        // 桌布 is held in 乙仓 only.
        Document other = dated(newDocument(8002, QString(), {goodsLine(QStringLiteral("桌布"), "4", "6", QStringLiteral("乙仓"))}), 2);
        set.saveOk(other);
        // Category 茶具 is added and assigned to 茶杯 and 茶壶, so the category row drops 茶盘.
        set.db().exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1013,'TYT1','茶具')"));
        set.db().exec(QStringLiteral("update t_basedata set type='TYT1' where billtype=1005 and name in ('茶杯','茶壶')"));
        CountSheet sheet;
        sheet.warehouse = QStringLiteral("甲仓");
        sheet.date = QDate(2026, 3, 10);
        sheet.category = category;
        sheet.withZero = withZero;
        createCountSheet(set.session(), sheet);
        QCOMPARE(linesOf(loadCountSheet(set.session(), sheet.id)), lines);
    }

    // Counts read from a file: GBK and UTF-8 CSV and XLSX; any fault lists its rows and applies nothing.
    void countFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("lines");
        // Every fault row expects this: 茶杯 keeps the 12 that countFile sets first, and nothing
        // else is counted.
        const QStringList untouched{"茶杯 15 12", "茶壶 3 -", "茶盘 8 -"};
        // The blank line between rows is skipped: three counts are read.
        const QString csv = QStringLiteral("品名,实盘数量\n茶杯,13\n茶壶,4\n\n茶盘,7.5\n");
        QTest::newRow("UTF-8 CSV") << csv.toUtf8() << "counts.csv"
                                   << "已读入 3 个实盘数量" << QStringList{"茶杯 15 13", "茶壶 3 4", "茶盘 8 7.5"};
        QTest::newRow("UTF-8 CSV with its mark") << QByteArray("\xEF\xBB\xBF") + csv.toUtf8() << "counts.csv"
                                                 << "已读入 3 个实盘数量" << QStringList{"茶杯 15 13", "茶壶 3 4", "茶盘 8 7.5"};
        QStringEncoder gbk("GB18030");
        // The GB18030 bytes put another column before 品名 and use CRLF endings, so columns are
        // found by header name. 茶杯 keeps its earlier 12.
        QTest::newRow("GBK CSV") << QByteArray(gbk.encode(QStringLiteral("备注,品名,实盘数量\r\n,茶壶,4\r\n"))) << "counts.csv"
                                 << "已读入 1 个实盘数量" << QStringList{"茶杯 15 12", "茶壶 3 4", "茶盘 8 -"};
        // XLSX rows come in another order than the sheet's; lines are matched by goods name.
        QTest::newRow("XLSX") << xlsx({{"品名", "实盘数量"}, {"茶盘", "6"}, {"茶杯", "14"}}) << "counts.xlsx"
                              << "已读入 2 个实盘数量" << QStringList{"茶杯 15 14", "茶壶 3 -", "茶盘 8 6"};
        // Row numbers count the header as row 1. The second 茶壶 is reported as a repeat even though
        // the first one was itself refused.
        QTest::newRow("unknown, repeated, not a count")
            << QStringLiteral("品名,实盘数量\n茶碗,1\n茶杯,abc\n茶壶,-1\n茶壶,2\n茶盘,1e30\n").toUtf8() << "counts.csv"
            << "文件“counts.csv”中以下各行有问题，没有读入任何数量：\n第2行：盘点单上没有货品“茶碗”\n第3行：“茶杯”的实盘数量“abc”不是数字\n"
               "第4行：“茶壶”的实盘数量“-1”不能是负数\n第5行：“茶壶”与第4行重复\n"
               "第6行：“茶盘”的【实盘数量】的“1e30”超出允许的范围（绝对值须小于 1000000000000）"
            << untouched;
        QTest::newRow("empty file") << QByteArray("  \n") << "counts.csv"
                                    << "文件“counts.csv”是空的" << untouched;
        QTest::newRow("no count column") << QStringLiteral("品名,数量\n茶杯,1\n").toUtf8() << "counts.csv"
                                         << "文件“counts.csv”没有“品名”和“实盘数量”两列" << untouched;
        // Only the first 300 bytes of a workbook are kept, which the reader must report as
        // damaged.
        QTest::newRow("damaged XLSX") << xlsx({{"品名", "实盘数量"}, {"茶盘", "6"}}).left(300) << "counts.xlsx"
                                      << "文件“counts.xlsx”已损坏或不是 XLSX 工作簿" << untouched;
    }

    void countFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QStringList, lines);
        DocumentSet set;
        stockTheShop(set);
        CountSheet sheet = newSheet(set);
        // The count made before reading shows what a file leaves in place.
        count(sheet, QStringLiteral("茶杯"), 12);
        const CountFileResult r = readCountFile(file, name, sheet);
        QCOMPARE(r.message, message);
        QCOMPARE(linesOf(sheet), lines);
    }

    // A typed count: empty is not counted, anything else must be a count.
    void countedQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("counted");
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("whole") << "12"
                               << "" << true;
        QTest::newRow("zero") << "0"
                              << "" << true;
        QTest::newRow("letters") << "十二"
                                 << "实盘数量“十二”不是数字" << false;
        QTest::newRow("negative") << "-3"
                                  << "实盘数量“-3”不能是负数" << false;
    }

    void countedQuantity()
    {
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(bool, counted);
        bool isCounted = false;
        double quantity = 0;
        // The return is the refusal text, empty when accepted. Empty input is accepted but not
        // counted; zero counts. The parsed quantity is not checked here.
        QCOMPARE(parseCountedQuantity(text, &isCounted, &quantity), refusal);
        QCOMPARE(isCounted, counted);
    }
};

VELMORA_TEST(TestCountSheets)
#include "tst_count_sheets.moc"
