/*
 * Tests the goods catalogue against a fresh account set built per test row: barcode checking and
 * classing, storing goods records (with every refusal leaving the tables as they were), what a
 * barcode scan fills into a line, disabling and clearing goods, naming JSON document lines by
 * barcode, and CSV/XLSX import, which is always planned first and then applied. The import tests
 * read a file into a plan, check its problems and change lines, and only then call
 * applyGoodsImport. The export test writes the catalogue out and plans it back in, expecting no
 * changes.
 */
#include "document_fixture.h"

#include "data/barcode_rules.h"
#include "documents/document_import.h"
#include "documents/goods_catalogue.h"
#include "documents/goods_import.h"
#include "documents/unused_data.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds a record with only name, codes and stock limits set; every other field keeps its default,
// and empty limit strings leave that limit unset, which storedRecordsReadBack shows is accepted.
GoodsRecord record(const QString &name, const QStringList &barcodes = {}, const QString &minStock = {}, const QString &maxStock = {})
{
    GoodsRecord r;
    r.name = name;
    r.barcodes = barcodes;
    r.minStock = minStock;
    r.maxStock = maxStock;
    return r;
}

// An account set whose goods 台灯 (EAN-13 6901234567892, retail 25, purchase 18, unit 盏) and 吊灯 (shop code
// DD-01) are in the catalogue; 台灯 was bought and sold to 客户甲 at 30.
struct CatalogueSet : DocumentSet
{
    // The purchase (10 at 18) and the sale to 客户甲 (1 at 30) are saved before the records are
    // stored, so the catalogue entry for 台灯 is written onto goods already used in bills and 客户甲
    // has a remembered price of 30.
    CatalogueSet()
    {
        Document buy = newDocument(2001, QStringLiteral("供应商甲"),
                                   {goodsLine(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("18"), QStringLiteral("A库"))});
        saveOk(buy);
        Document sale = newDocument(2002, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("30"), QStringLiteral("A库"))});
        saveOk(sale);
        GoodsRecord lamp = record(QStringLiteral("台灯"), {QStringLiteral("6901234567892")});
        lamp.unit = QStringLiteral("盏");
        lamp.retailPrice = QStringLiteral("25");
        lamp.purchasePrice = QStringLiteral("18");
        QList<GoodsRecord> records{lamp, record(QStringLiteral("吊灯"), {QStringLiteral("DD-01")})};
        // Both records go in one call, so 吊灯 gets DD-01 in the same save that gives 台灯 its EAN-13.
        storeGoodsRecords(session(), records);
    }

    // Four numbers that change if any goods, goods record, barcode row or retail price is added,
    // removed or rewritten; the int cast drops any fraction of the price sum.
    QList<int> catalogueFootprint()
    {
        return {count(QStringLiteral("t_basedata")), count(QStringLiteral("t_goodsinfo")), count(QStringLiteral("t_barcode")),
                int(scalar(QStringLiteral("select coalesce(sum(retailprice),0) from t_goodsinfo")).toDouble())};
    }

    // Only plans: nothing is written until applyGoodsImport is called with the result.
    GoodsImportPlan plan(const QByteArray &csv) { return planGoodsImport(session(), readCsv(csv)); }
};

// GB18030 is a superset of GBK, so the Chinese text comes out as the bytes a GBK-encoded CSV would
// hold.
QByteArray gbk(const QString &text)
{
    QStringEncoder e("GB18030");
    return e(text);
}

} // namespace

// Lets QTest::addColumn and QFETCH carry a list of records as one data column.
Q_DECLARE_METATYPE(QList<velmora::GoodsRecord>)

class TestGoodsCatalogue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void barcodeRules_data()
    {
        QTest::addColumn<QString>("code");
        // An empty problem means barcodeProblem must return an empty string; otherwise the refusal
        // only has to contain this text.
        QTest::addColumn<QString>("problem"); // a part of the refusal; empty: accepted
        QTest::addColumn<int>("kind");
        // Worked check digit: weights 1,3,1,3… over 6,9,0,1,2,3,4,5,6,7,8,9 give 26 + 3×34 = 128,
        // and 10 − 8 leaves 2, the last digit.
        QTest::newRow("EAN-13 right") << "6901234567892"
                                      << "" << int(BarcodeKind::Ean13);
        // All zeros weigh to 0, so 0 is the right check digit and the code passes.
        QTest::newRow("EAN-13 check digit 0") << "0000000000000"
                                              << "" << int(BarcodeKind::Ean13);
        QTest::newRow("EAN-13 wrong check digit") << "6901234567891"
                                                  << "最后一位应为 2" << int(BarcodeKind::Ean13);
        QTest::newRow("EAN-8 right") << "96385074"
                                     << "" << int(BarcodeKind::Ean8);
        // Weights 3,1,3,… over 9,6,3,8,5,0,7 give 86, so the check digit must be 4, not 0.
        QTest::newRow("EAN-8 wrong check digit") << "96385070"
                                                 << "最后一位应为 4" << int(BarcodeKind::Ean8);
        QTest::newRow("shop code") << "DD-01"
                                   << "" << int(BarcodeKind::Code128);
        // Only 8 or 13 digits are taken as EAN; twelve digits fall through to a shop code and are
        // not check-digit tested.
        QTest::newRow("12 digits are a shop code") << "690123456789"
                                                   << "" << int(BarcodeKind::Code128);
        QTest::newRow("space inside") << "AB 12"
                                      << "不能印成条码" << int(BarcodeKind::Code128);
        QTest::newRow("Chinese") << "货01"
                                 << "不能印成条码" << int(BarcodeKind::Code128);
        // Forty-one characters are refused as too long even though each is a printable digit.
        QTest::newRow("too long") << QString(41, QLatin1Char('7')) << "太长" << int(BarcodeKind::Code128);
    }
    void barcodeRules()
    {
        QFETCH(QString, code);
        QFETCH(QString, problem);
        QFETCH(int, kind);
        const QString found = barcodeProblem(code);
        if (problem.isEmpty())
            QCOMPARE(found, QString());
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
        // The kind is checked for refused codes too, so classing does not depend on the code being
        // accepted.
        QCOMPARE(int(barcodeKindOf(code)), kind);
    }

    // Every refusal names the reason and leaves the catalogue as it was.
    void refusedRecords_data()
    {
        QTest::addColumn<QList<GoodsRecord>>("records");
        QTest::addColumn<QString>("problem");
        // 插座 is not in the fixture catalogue, so each row below tests a new record and the final
        // IndexOfName check can show it was not added.
        GoodsRecord price = record(QStringLiteral("插座"));
        price.retailPrice = QStringLiteral("十二");
        GoodsRecord negative = record(QStringLiteral("插座"));
        negative.purchasePrice = QStringLiteral("-3");
        QTest::newRow("wrong EAN check digit") << QList<GoodsRecord>{record(QStringLiteral("插座"), {QStringLiteral("6901234567891")})}
                                               << "校验位错误";
        // DD-01 already belongs to 吊灯 in the fixture, so giving it to another goods is refused
        // with the owner's name.
        QTest::newRow("code of another goods") << QList<GoodsRecord>{record(QStringLiteral("插座"), {QStringLiteral("DD-01")})}
                                               << "已是货品“吊灯”的条码";
        // Neither record is stored yet; the duplicate is caught among the records of the one save.
        QTest::newRow("one code for two goods in one save")
            << QList<GoodsRecord>{record(QStringLiteral("插座"), {QStringLiteral("96385074")}),
                                  record(QStringLiteral("插头"), {QStringLiteral("96385074")})}
            << "条码“96385074”重复";
        QTest::newRow("same name twice") << QList<GoodsRecord>{record(QStringLiteral("插座")), record(QStringLiteral("插座"))} << "重复";
        QTest::newRow("min above max") << QList<GoodsRecord>{record(QStringLiteral("插座"), {}, QStringLiteral("10"), QStringLiteral("5"))}
                                       << "最低库存 10 高于最高库存 5";
        QTest::newRow("price not a number") << QList<GoodsRecord>{price} << "零售价“十二”不是数字";
        QTest::newRow("negative price") << QList<GoodsRecord>{negative} << "参考进价不能为负数";
        QTest::newRow("empty name") << QList<GoodsRecord>{record(QString())} << "品名为空";
    }
    void refusedRecords()
    {
        QFETCH(QList<GoodsRecord>, records);
        QFETCH(QString, problem);
        // A fresh set per row, so each refusal is measured against the same fixture state.
        CatalogueSet set;
        const QList<int> before = set.catalogueFootprint();
        try {
            // A refusal must come as a UserError; returning normally fails the row.
            storeGoodsRecords(set.session(), records);
            QFAIL("stored");
        } catch (const UserError &e) {
            QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
        }
        // An unchanged footprint shows no record or code was written before the refusal was
        // raised.
        QCOMPARE(set.catalogueFootprint(), before);
        // The session's in-memory goods list must not have picked up the refused name either.
        QCOMPARE(set.session().lists().goods.IndexOfName(QStringLiteral("插座")), -1);
    }

    // A record is kept as stored, a code can move from one goods to another in one save, and min = max
    // or one limit alone are accepted.
    void storedRecordsReadBack()
    {
        CatalogueSet set;
        std::optional<GoodsRecord> lamp = findGoodsRecord(set.db(), QStringLiteral("台灯"));
        QVERIFY(lamp);
        QCOMPARE(lamp->barcodes, QStringList{QStringLiteral("6901234567892")});
        QCOMPARE(lamp->unit, QStringLiteral("盏"));
        QCOMPARE(lamp->retailPrice, QStringLiteral("25"));

        std::optional<GoodsRecord> pendant = findGoodsRecord(set.db(), QStringLiteral("吊灯"));
        // DD-01 is moved from 吊灯 to 台灯 in the same save that clears it from 吊灯; the save accepts
        // this rather than seeing the code as still taken.
        lamp->barcodes << QStringLiteral("DD-01");
        // Equal minimum and maximum are accepted; only min above max is refused.
        lamp->minStock = lamp->maxStock = QStringLiteral("5");
        pendant->barcodes.clear();
        // A maximum with no minimum is accepted.
        pendant->maxStock = QStringLiteral("40");
        QList<GoodsRecord> records{*lamp, *pendant};
        storeGoodsRecords(set.session(), records);
        QCOMPARE(goodsNameOfBarcode(set.db(), QStringLiteral("DD-01")), QStringLiteral("台灯"));
        QCOMPARE(findGoodsRecord(set.db(), QStringLiteral("台灯"))->barcodes,
                 (QStringList{QStringLiteral("6901234567892"), QStringLiteral("DD-01")}));
        QCOMPARE(findGoodsRecord(set.db(), QStringLiteral("吊灯"))->maxStock, QStringLiteral("40"));
        // Still two goods rows of type 1005: storing existing records updates them instead of
        // adding goods.
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005")), 2);
    }

    // What a scan puts into a line, by the kind of bill.
    void scanFillsGoodsUnitAndPrice_data()
    {
        // The document kind code: 2001 purchase, 2002 sale, 2012 transfer, as in the fixture and
        // the rows below.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        // 客户甲 bought 台灯 at 30 in the fixture, so that remembered price wins over the retail price
        // of 25.
        QTest::newRow("sale: remembered price first") << 2002 << "客户甲"
                                                      << "6901234567892"
                                                      << "台灯"
                                                      << "盏"
                                                      << "30";
        // 客户乙 has no earlier sale, so the price falls back to the stored retail price 25.
        QTest::newRow("sale to a new customer: retail price") << 2002 << "客户乙"
                                                              << "6901234567892"
                                                              << "台灯"
                                                              << "盏"
                                                              << "25";
        QTest::newRow("purchase: reference purchase price") << 2001 << "供应商甲"
                                                            << "6901234567892"
                                                            << "台灯"
                                                            << "盏"
                                                            << "18";
        // A transfer gets no price from the scan; only goods and unit are filled.
        QTest::newRow("transfer: the form's unit value") << 2012 << ""
                                                         << "6901234567892"
                                                         << "台灯"
                                                         << "盏"
                                                         << "";
        // The spaces around the code are ignored; 吊灯 was stored with no unit or prices, so those
        // stay empty.
        QTest::newRow("code with spaces around") << 2001 << ""
                                                 << " DD-01 "
                                                 << "吊灯"
                                                 << ""
                                                 << "";
        // A code of no goods leaves goods, unit and price all empty rather than failing.
        QTest::newRow("unknown code") << 2002 << "客户甲"
                                      << "6920123456789"
                                      << ""
                                      << ""
                                      << "";
    }
    void scanFillsGoodsUnitAndPrice()
    {
        QFETCH(int, code);
        QFETCH(QString, partner);
        QFETCH(QString, barcode);
        QFETCH(QString, goods);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        CatalogueSet set;
        const QList<int> before = set.catalogueFootprint();
        // The partner decides which remembered price applies; the kind code decides between
        // remembered, retail and purchase price.
        const ScannedGoods found = scannedGoods(set.session(), code, partner, barcode);
        QCOMPARE(found.goods, goods);
        QCOMPARE(found.unit, unit);
        QCOMPARE(found.price, price);
        // A scan never creates goods.
        QCOMPARE(set.catalogueFootprint(), before);
    }

    // 停用 goods stay in the goods list (old bills show them) but pick lists no longer offer them.
    void disabledGoodsLeaveThePickList()
    {
        CatalogueSet set;
        std::optional<GoodsRecord> lamp = findGoodsRecord(set.db(), QStringLiteral("台灯"));
        lamp->disabled = true;
        QList<GoodsRecord> records{*lamp};
        storeGoodsRecords(set.session(), records);
        // Collects the names the pick-list search offers; the query is one both fixture goods
        // could match, so a missing 台灯 shows the disabled filter at work.
        auto offered = [&](LookupList &list) {
            QStringList names;
            for (int i : list.search(QStringLiteral("deng"), 0))
                names << list.Items(i).name;
            return names;
        };
        // The session's lists already reflect the disabled flag after the store, without a reload.
        QCOMPARE(offered(set.session().lists().goods), QStringList{QStringLiteral("吊灯")});
        // A fresh load from the database shows the flag was stored and is applied when lists are
        // built.
        LookupLists reloaded;
        reloaded.LoadLookupLists(set.db());
        QCOMPARE(offered(reloaded.goods), QStringList{QStringLiteral("吊灯")});
        // The disabled goods still has a name index, so old bills naming it can still show it.
        QVERIFY(reloaded.goods.IndexOfName(QStringLiteral("台灯")) >= 0);
    }

    // Clearing an unused goods takes its record and codes with it, so the code can be given again.
    void clearingGoodsRemovesItsRecord()
    {
        CatalogueSet set;
        // Type 1005 is the goods type in t_basedata, as counted in storedRecordsReadBack.
        const QString pendant = set.idOf(1005, QStringLiteral("吊灯"));
        // The return value is the number of goods cleared.
        QCOMPARE(ClearSelectedData(set.session(), UnusedKind::Goods, {pendant}), 1);
        QCOMPARE(set.count(QStringLiteral("t_goodsinfo"), QStringLiteral("goods='%1'").arg(pendant)), 0);
        // An empty name is what goodsNameOfBarcode gives for a code of no goods.
        QCOMPARE(goodsNameOfBarcode(set.db(), QStringLiteral("DD-01")), QString());
        // Refreshes the session's lists from the database after the clear and before the next
        // store.
        set.session().lists().LoadLookupLists(set.db());
        QList<GoodsRecord> records{record(QStringLiteral("插座"), {QStringLiteral("DD-01")})};
        // Storing DD-01 on a new goods succeeds only because the clear removed the old code row.
        storeGoodsRecords(set.session(), records);
        QCOMPARE(goodsNameOfBarcode(set.db(), QStringLiteral("DD-01")), QStringLiteral("插座"));
    }

    // A JSON line may name its goods by a barcode; a code of no goods, or of other goods than the line
    // names, refuses the document without creating anything.
    void importLinesByBarcode_data()
    {
        QTest::addColumn<QByteArray>("line");
        // An empty expected goods marks a row that must be refused.
        QTest::addColumn<QString>("goods");   // the saved line's goods; empty: refused
        QTest::addColumn<QString>("message"); // a part of the refusal
        // With no goods named, the line takes the goods that owns the code.
        QTest::newRow("code alone") << QByteArray(R"({"barcode":"6901234567892","qty":2,"price":25,"warehouse":"A库"})") << "台灯"
                                    << "";
        QTest::newRow("code and its goods") << QByteArray(R"({"goods":"吊灯","barcode":"DD-01","qty":1,"warehouse":"A库"})") << "吊灯"
                                            << "";
        // 96385074 is a valid EAN-8 but belongs to no goods in the fixture.
        QTest::newRow("unknown code") << QByteArray(R"({"barcode":"96385074","qty":1,"warehouse":"A库"})") << ""
                                      << "第1行明细：条码“96385074”不是任何货品的条码";
        QTest::newRow("code of other goods") << QByteArray(R"({"goods":"吊灯","barcode":"6901234567892","qty":1,"warehouse":"A库"})") << ""
                                             << "条码“6901234567892”是货品“台灯”的条码，不是“吊灯”的";
    }
    void importLinesByBarcode()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, goods);
        QFETCH(QString, message);
        CatalogueSet set;
        // The whole account set's footprint, not just the catalogue, so a refused import must
        // leave documents, stock and money untouched too.
        const QList<int> before = set.footprint();
        // Wraps the one line in a purchase document from 供应商甲 into A库.
        const QByteArray json = R"({"kind":2001,"date":"2026-03-12","partner":"供应商甲","handler":"张三","lines":[)" + line + "]}";
        Document doc;
        // readDocument returns an empty string when the JSON is read without problems.
        QCOMPARE(readDocument(QJsonDocument::fromJson(json).object(), 1, doc), QString());
        const ImportResult r = importDocument(set.session(), doc, true);
        if (goods.isEmpty()) {
            QVERIFY(!r.ok);
            QVERIFY2(r.message.contains(message), qPrintable(r.message));
            QCOMPARE(set.footprint(), before);
            return;
        }
        QVERIFY2(r.ok, qPrintable(r.message));
        // The saved line stores the goods id in d.name; joining it to t_basedata gives the goods
        // name to compare.
        QCOMPARE(
            set.scalar(QStringLiteral("select g.name from t_inoutd d inner join t_basedata g on g.id=d.name where d.id='%1'").arg(r.id))
                .toString(),
            goods);
    }

    // Every bad row is listed with its row number and nothing of the file is applied.
    void importRefusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("problems");
        // Row numbers in the messages count this header as row 1, so the first goods row is row 2.
        const QByteArray header = "品名,条码,零售价,最低库存,最高库存,停用\n";
        QTest::newRow("empty file") << QByteArray() << QStringList{"文件中没有货品"};
        QTest::newRow("header only") << header << QStringList{"文件中没有货品"};
        // 名称 is not taken as the name column, so the file has none.
        QTest::newRow("no name column") << QByteArray("名称,条码\n插座,96385074\n") << QStringList{"没有“品名”列"};
        QTest::newRow("column twice") << QByteArray("品名,零售价,零售价\n插座,1,2\n") << QStringList{"列“零售价”出现了两次"};
        QTest::newRow("unfinished quote") << QByteArray(header + "插座,\"96385074\n") << QStringList{"引号没有结束"};
        // Row 9 is valid on its own and is not listed; only its later repeat in row 10 is
        // reported, and row 8 repeats the name of row 2 even though row 2 is refused for another
        // reason.
        QTest::newRow("every bad row") << QByteArray(header + "插座,6901234567891,,,,\n" // row 2: check digit
                                                     + "插头,DD-01,,,,\n"                // row 3: code of 吊灯
                                                     + "开关,,12元,,,\n"                 // row 4: price
                                                     + "灯泡,,,9,3,\n"                   // row 5: min above max
                                                     + "电线,,,,,也许\n"                 // row 6: 停用
                                                     + ",96385074,,,,\n"                 // row 7: no name
                                                     + "插座,,,,,\n"                     // row 8: name twice
                                                     + "电池,73513537,,,,\n"             // row 9
                                                     + "灯罩,73513537,,,,\n")            // row 10: code twice in the file
                                       << QStringList{"第2行（插座）：条码“6901234567891”的校验位错误",
                                                      "第3行（插头）：条码“DD-01”已是货品“吊灯”的条码",
                                                      "第4行（开关）：零售价“12元”不是数字",
                                                      "第5行（灯泡）：最低库存 9 高于最高库存 3",
                                                      "第6行（电线）：停用“也许”应为“是”或“否”",
                                                      "第7行：品名为空",
                                                      "第8行（插座）：品名“插座”重复",
                                                      "第10行（灯罩）：条码“73513537”重复"};
    }
    void importRefusesBadFiles()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, problems);
        CatalogueSet set;
        const QList<int> before = set.catalogueFootprint();
        GoodsImportPlan plan = set.plan(csv);
        // The count must match exactly, so no row may report an extra problem.
        QCOMPARE(plan.problems.size(), problems.size());
        for (int i = 0; i < problems.size(); ++i)
            QVERIFY2(plan.problems[i].startsWith(problems[i]) || plan.problems[i].contains(problems[i]), qPrintable(plan.problems[i]));
        // Applying a plan that has problems throws instead of writing the good rows.
        QVERIFY_THROWS_EXCEPTION(UserError, applyGoodsImport(set.session(), plan));
        QCOMPARE(set.catalogueFootprint(), before);
    }

    // The preview lists what changes; applying writes exactly that. UTF-8 (with a byte-order mark), GBK
    // and XLSX are read alike; unknown columns are named and ignored; an empty cell keeps the stored value.
    void importAppliesThePreview_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("CSV UTF-8 with BOM") << "utf8";
        QTest::newRow("CSV GBK") << "gbk";
        QTest::newRow("XLSX") << "xlsx";
    }
    void importAppliesThePreview()
    {
        QFETCH(QString, format);
        CatalogueSet set;
        // 台灯 exists with code and unit, so its empty cells test keeping stored values; 插座 is new
        // with two codes split by ';'; 吊灯 only gets disabled; 颜色 is a column the import does not
        // know.
        const QList<QStringList> rows = {
            {"品名", "条码", "规格", "零售价", "颜色", "停用"},
            {"台灯", "", "LED 5W", "26.5", "白", ""},
            {"插座", "96385074;DD-02", "五孔", "12", "", "否"},
            {"吊灯", "", "", "", "", "是"},
        };
        TableFile file;
        QTemporaryDir dir;
        // The XLSX is written and read back through the same table-file functions the export uses.
        if (format == QLatin1String("xlsx")) {
            const QString path = dir.filePath(QStringLiteral("goods.xlsx"));
            QCOMPARE(writeTableFile(path, rows), QString());
            file = readTableFile(path);
        } else {
            QString text;
            for (const QStringList &row : rows)
                text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
            // The three bytes in front are the UTF-8 byte-order mark.
            file = readCsv(format == QLatin1String("gbk") ? gbk(text) : QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        }
        GoodsImportPlan plan = planGoodsImport(set.session(), file);
        QCOMPARE(plan.problems, QStringList());
        QCOMPARE(plan.ignoredColumns, QStringList{QStringLiteral("颜色")});
        // One new goods (插座) and two changed ones (台灯's spec and price, 吊灯's disabled flag).
        QCOMPARE(plan.added, 1);
        QCOMPARE(plan.changed, 2);
        // A change line names the row, the goods and each field as old → new, with （空） for an
        // empty old value.
        QCOMPARE(plan.changes.at(0), QStringLiteral("第2行 修改 台灯：规格 （空） → LED 5W，零售价 25 → 26.5"));
        QCOMPARE(plan.changes.at(1), QStringLiteral("第3行 新货品 插座"));
        // Nothing is written before it is applied.
        QVERIFY(!findGoodsRecord(set.db(), QStringLiteral("插座")));
        applyGoodsImport(set.session(), plan);
        const std::optional<GoodsRecord> lamp = findGoodsRecord(set.db(), QStringLiteral("台灯"));
        QCOMPARE(lamp->spec, QStringLiteral("LED 5W"));
        QCOMPARE(lamp->retailPrice, QStringLiteral("26.5"));
        // The empty 条码 and absent unit column left 台灯's stored code and unit as they were.
        QCOMPARE(lamp->barcodes, QStringList{QStringLiteral("6901234567892")});
        QCOMPARE(lamp->unit, QStringLiteral("盏"));
        QCOMPARE(findGoodsRecord(set.db(), QStringLiteral("插座"))->barcodes,
                 (QStringList{QStringLiteral("96385074"), QStringLiteral("DD-02")}));
        QVERIFY(findGoodsRecord(set.db(), QStringLiteral("吊灯"))->disabled);
        // Applying also updates the session's goods list, so 插座 can be picked at once.
        QVERIFY(set.session().lists().goods.IndexOfName(QStringLiteral("插座")) >= 0);
        // The same file again changes nothing.
        GoodsImportPlan again = planGoodsImport(set.session(), file);
        QCOMPARE(again.changes, QStringList());
        // All three rows now match the stored catalogue, so replanning the same file finds nothing
        // to do.
        QCOMPARE(again.unchanged, 3);
    }

    // An export read back as an import is the same catalogue: codes keep every digit in both formats.
    void exportReadsBackUnchanged_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("CSV") << "goods.csv";
        QTest::newRow("XLSX") << "goods.xlsx";
    }
    void exportReadsBackUnchanged()
    {
        QFETCH(QString, fileName);
        CatalogueSet set;
        // The comma in the name and the quotes in the remark make the CSV writer quote and escape,
        // and the all-zero code shows leading zeros survive in both formats.
        QList<GoodsRecord> records{record(QStringLiteral("电池,5号"), {QStringLiteral("0000000000000")})};
        records[0].remark = QStringLiteral("说\"明\"");
        storeGoodsRecords(set.session(), records);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QCOMPARE(writeTableFile(path, goodsExportRows(set.db())), QString());
        const GoodsImportPlan plan = planGoodsImport(set.session(), readTableFile(path));
        QCOMPARE(plan.problems, QStringList());
        QCOMPARE(plan.changes, QStringList());
        // Three unchanged rows: the fixture's two goods plus the one stored here, all read back
        // exactly as exported.
        QCOMPARE(plan.unchanged, 3);
    }
};

VELMORA_TEST(TestGoodsCatalogue)
#include "tst_goods_catalogue.moc"
