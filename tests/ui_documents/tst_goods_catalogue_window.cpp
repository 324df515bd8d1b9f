/*
 * Drives the goods catalogue window with simulated keys and clicks, then checks both the grid and
 * the database. Each test first builds a CatalogueUi, which seeds the data before the window
 * exists. It then builds a MessageBoxAnswerer, which records every message box and answers the
 * queued ones, and only then shows the window. rowOf, shownNames and editCell find rows by their
 * first-column name, list the visible names, and type into a cell through the keyboard. The tests
 * cover filtering, in-place edits refused or stored on save, adding a goods, and the CSV import
 * with its confirmation.
 */
#include "ui_fixture.h"

#include "app/function_registry.h"
#include "documents/goods_catalogue.h"
#include "documents/goods_catalogue_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>

using namespace velmora;
using namespace velmora::test;

namespace {

// 台灯 (category 灯具, code 6901234567892), 吊灯 (灯具) and 铅笔 (no category) in the goods list.
struct CatalogueUi : UiSet
{
    CatalogueUi()
    {
        // The update below relies on this bill having made billtype 1005 rows for the three names;
        // 铅笔 is left out of that update, so it stays without a category.
        seed(newDocument(2001, QStringLiteral("供应商甲"),
                         {goodsLine(QStringLiteral("台灯"), QStringLiteral("5"), QStringLiteral("18"), QStringLiteral("A库")),
                          goodsLine(QStringLiteral("吊灯"), QStringLiteral("5"), QStringLiteral("60"), QStringLiteral("A库")),
                          goodsLine(QStringLiteral("铅笔"), QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("A库"))}));
        // Category 灯具 gets the id TY1, which the next statement writes into the lamps' type
        // column.
        db().exec(QStringLiteral("insert into t_basedata(billtype,id,name) values(1013,'TY1','灯具')"));
        db().exec(QStringLiteral("update t_basedata set type='TY1' where billtype=1005 and name in ('台灯','吊灯')"));
        // Only 台灯 gets a stored record and barcode: the filter finds it by "12345", and the edit
        // test reuses the code to provoke the duplicate-barcode refusal.
        GoodsRecord lamp;
        lamp.name = QStringLiteral("台灯");
        lamp.barcodes = {QStringLiteral("6901234567892")};
        QList<GoodsRecord> records{lamp};
        storeGoodsRecords(session(), records);
    }
};

// Returns the first row whose column 0 holds the name, or -1; the tests look rows up this way
// because the grid's order is not the seeding order.
int rowOf(TGoodsInfoFrm &w, const QString &name)
{
    for (int r = 0; r < w.Grid->rowCount(); ++r) {
        if (cell(w.Grid, r, 0) == name)
            return r;
    }
    return -1;
}

// The filter hides rows rather than removing them, so only rows that are not hidden count, in grid
// order.
QStringList shownNames(TGoodsInfoFrm &w)
{
    QStringList names;
    for (int r = 0; r < w.Grid->rowCount(); ++r) {
        if (!w.Grid->isRowHidden(r))
            names << cell(w.Grid, r, 0);
    }
    return names;
}

// F2 opens the editor and Ctrl+A selects the old text, so the typed text replaces the value
// instead of being appended to it.
void editCell(TGoodsInfoFrm &w, int row, GoodsField field, const QString &text)
{
    w.Grid->setCurrentCell(row, TGoodsInfoFrm::columnOfField(field));
    w.Grid->setFocus();
    press(Qt::Key_F2);
    press(Qt::Key_A, Qt::ControlModifier);
    type(text);
}

} // namespace

class TestGoodsCatalogueWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The filter finds goods by pinyin initials, by a part of a barcode and by category.
    void filterFindsByPinyinCodeAndCategory_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << ""
                                    << "（全部类别）" << QStringList{"吊灯", "铅笔", "台灯"};
        // "td" matches 台灯 but not 吊灯, whose initials differ.
        QTest::newRow("pinyin initials") << "td"
                                         << "（全部类别）" << QStringList{"台灯"};
        QTest::newRow("part of a barcode") << "12345"
                                           << "（全部类别）" << QStringList{"台灯"};
        QTest::newRow("category") << ""
                                  << "灯具" << QStringList{"吊灯", "台灯"};
        QTest::newRow("without category") << ""
                                          << "（未分类）" << QStringList{"铅笔"};
        // The category and the typed text combine: both lamps match "deng", and 铅笔 is excluded by
        // the category.
        QTest::newRow("name within a category") << "deng"
                                                << "灯具" << QStringList{"吊灯", "台灯"};
    }
    void filterFindsByPinyinCodeAndCategory()
    {
        QFETCH(QString, typed);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        CatalogueUi set;
        MessageBoxAnswerer answers;
        TGoodsInfoFrm w;
        QVERIFY(showAndActivate(&w));
        // The category is chosen before typing, so the typed filter applies on top of it.
        w.cbCategory->setCurrentText(category);
        w.edtFind->setFocus();
        type(typed);
        QCOMPARE(shownNames(w), shown);
    }

    // Edited in place and saved: a refused row is named and marked and nothing is stored; mended, every
    // changed row is stored in one go; 停用 hides the goods from the pick lists.
    void editInPlaceAndSave()
    {
        CatalogueUi set;
        MessageBoxAnswerer answers;
        TGoodsInfoFrm w;
        QVERIFY(showAndActivate(&w));
        const int pencil = rowOf(w, QStringLiteral("铅笔"));
        const int pendant = rowOf(w, QStringLiteral("吊灯"));
        // This barcode already belongs to 台灯, so the save must refuse this row.
        editCell(w, pencil, GoodsField::Barcodes, QStringLiteral("6901234567892"));
        editCell(w, pendant, GoodsField::RetailPrice, QStringLiteral("88"));
        // 停用 acts on the current row, so the pendant's row is made current first.
        w.Grid->setCurrentCell(pendant, 0);
        w.TBDisable->click();
        w.TBSave->click();
        // The message counts rows from 1 and names the goods that already holds the barcode.
        QVERIFY2(answers.lastText().contains(QStringLiteral("第%1行（铅笔）：条码“6901234567892”已是货品“台灯”的条码").arg(pencil + 1)),
                 qPrintable(answers.lastText()));
        // Only the fixture's record remains: one refused row stops the whole save, including the
        // pendant's valid change.
        QCOMPARE(set.count(QStringLiteral("t_goodsinfo")), 1);
        QVERIFY(w.hasChanges());

        editCell(w, pencil, GoodsField::Barcodes, QStringLiteral("96385074"));
        w.TBSave->click();
        QVERIFY(!w.hasChanges());
        QCOMPARE(findGoodsRecord(set.db(), QStringLiteral("铅笔"))->barcodes, QStringList{QStringLiteral("96385074")});
        const std::optional<GoodsRecord> saved = findGoodsRecord(set.db(), QStringLiteral("吊灯"));
        QCOMPARE(saved->retailPrice, QStringLiteral("88"));
        QVERIFY(saved->disabled);
        // Once disabled, 吊灯 no longer turns up in the goods list's search by "dd".
        QVERIFY(set.session().lists().goods.search(QStringLiteral("dd"), 0).isEmpty());
    }

    // 新增 adds a goods with its record; a stored name cannot be edited (names are the bills' keys).
    void addNewGoods()
    {
        CatalogueUi set;
        MessageBoxAnswerer answers;
        TGoodsInfoFrm w;
        QVERIFY(showAndActivate(&w));
        // Stored names are not editable.
        QVERIFY(!(w.Grid->item(rowOf(w, QStringLiteral("台灯")), 0)->flags() & Qt::ItemIsEditable));
        w.TBAdd->click();
        // The new row is appended last, and the name is typed straight after 新增, without opening
        // an editor.
        const int row = w.Grid->rowCount() - 1;
        type(QStringLiteral("台历"));
        editCell(w, row, GoodsField::Unit, QStringLiteral("本"));
        editCell(w, row, GoodsField::MinStock, QStringLiteral("10"));
        // A minimum of 10 above a maximum of 5 must be refused on save.
        editCell(w, row, GoodsField::MaxStock, QStringLiteral("5"));
        w.TBSave->click();
        QVERIFY2(answers.lastText().contains(QStringLiteral("最低库存 10 高于最高库存 5")), qPrintable(answers.lastText()));
        // The refused save also keeps the new name out of the goods list.
        QCOMPARE(set.session().lists().goods.IndexOfName(QStringLiteral("台历")), -1);
        editCell(w, row, GoodsField::MaxStock, QStringLiteral("50"));
        w.TBSave->click();
        const std::optional<GoodsRecord> added = findGoodsRecord(set.db(), QStringLiteral("台历"));
        QVERIFY(added);
        QCOMPARE(added->unit, QStringLiteral("本"));
        QCOMPARE(added->maxStock, QStringLiteral("50"));
        QVERIFY(set.session().lists().goods.IndexOfName(QStringLiteral("台历")) >= 0);
    }

    // The import shows what it would change and applies it only on 是.
    void importAsksBeforeApplying_data()
    {
        QTest::addColumn<int>("answer");
        // Queued button 2 answers 否 and 1 answers 是; importFile returns true only when the file
        // was applied.
        QTest::newRow("否 applies nothing") << 2;
        QTest::newRow("是 applies the file") << 1;
    }
    void importAsksBeforeApplying()
    {
        QFETCH(int, answer);
        CatalogueUi set;
        MessageBoxAnswerer answers;
        TGoodsInfoFrm w;
        QVERIFY(showAndActivate(&w));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("goods.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 铅笔 exists with no retail price, so the file changes it; 橡皮 is new.
        f.write("品名,零售价\n铅笔,1.5\n橡皮,2\n");
        f.close();
        answers.queueButton(answer);
        QCOMPARE(w.importFile(path), answer == 1);
        QVERIFY2(answers.calls().first().text.startsWith(
                     QStringLiteral("新货品 1 个，修改 1 个，不变 0 个：\n第2行 修改 铅笔：零售价 （空） → 1.5\n第3行 新货品 橡皮")),
                 qPrintable(answers.calls().first().text));
        QCOMPARE(rowOf(w, QStringLiteral("橡皮")) >= 0, answer == 1);
        // The new goods reaches t_basedata only when the import is applied.
        QCOMPARE(set.count(QStringLiteral("t_basedata"), QStringLiteral("billtype=1005 and name='橡皮'")), answer == 1 ? 1 : 0);
    }
};

VELMORA_TEST(TestGoodsCatalogueWindow)
#include "tst_goods_catalogue_window.moc"
