#include "ui_fixture.h"

#include "documents/goods_catalogue.h"
#include "documents/in_out_form.h"
#include "documents/line_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

using namespace velmora;
using namespace velmora::test;

namespace {

const QString lampCode = QStringLiteral("6901234567892");
const QString pendantCode = QStringLiteral("DD-01");
const QString unknownCode = QStringLiteral("96385074");

// 台灯 (retail 25, unit 盏) and 吊灯 (retail 80) in stock at A库 and in the catalogue with their codes.
struct ScanSet : UiSet
{
    ScanSet()
    {
        seed(newDocument(2001, QStringLiteral("供应商甲"),
                         {goodsLine(QStringLiteral("台灯"), QStringLiteral("100"), QStringLiteral("18"), QStringLiteral("A库")),
                          goodsLine(QStringLiteral("吊灯"), QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("A库"))}));
        GoodsRecord lamp;
        lamp.name = QStringLiteral("台灯");
        lamp.barcodes = {lampCode};
        lamp.unit = QStringLiteral("盏");
        lamp.retailPrice = QStringLiteral("25");
        GoodsRecord pendant;
        pendant.name = QStringLiteral("吊灯");
        pendant.barcodes = {pendantCode};
        pendant.retailPrice = QStringLiteral("80");
        QList<GoodsRecord> records{lamp, pendant};
        storeGoodsRecords(session(), records);
    }
};

// The grid's lines as "goods unit quantity price", empty rows left out.
QStringList gridLines(TInOutFrm &form)
{
    QStringList out;
    for (int r = 0; r < form.Grid->rowCount(); ++r) {
        const QString goods = cell(form.Grid, r, form.columnOf(LineField::Goods));
        if (goods.isEmpty())
            continue;
        out << QStringList{goods, cell(form.Grid, r, form.columnOf(LineField::Unit)),
                           cell(form.Grid, r, form.columnOf(LineField::Quantity)), cell(form.Grid, r, form.columnOf(LineField::UnitPrice))}
                   .join(QLatin1Char(' '));
    }
    return out;
}

// What a scanner does: the code's characters and Enter, as key events queued one after the other
// before any of them is handled.
void queueScan(QWidget *target, const QString &code)
{
    for (QChar c : code) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, int(c.toUpper().unicode()), Qt::NoModifier, QString(c)));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, int(c.toUpper().unicode()), Qt::NoModifier, QString(c)));
    }
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r")));
}

} // namespace

class TestScanning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Codes scanned into the 扫码 box of a sales bill: goods, unit, price and quantity; a repeated code
    // adds 1 to its line, or takes a new line when the parameter says so; the bill saves as scanned.
    void scanBoxFillsLines_data()
    {
        QTest::addColumn<bool>("newLine");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("repeat adds one") << false << QStringList{"台灯 盏 2 25", "吊灯  1 80"};
        QTest::newRow("new line per scan") << true << QStringList{"台灯 盏 1 25", "吊灯  1 80", "台灯 盏 1 25"};
    }
    void scanBoxFillsLines()
    {
        QFETCH(bool, newLine);
        QFETCH(QStringList, lines);
        ScanSet set;
        NewDocument<TInOutFrm> doc(set, 2002);
        QVERIFY(doc.shown());
        doc.form.cbDepa->setText(QStringLiteral("客户乙"));
        doc.form.lineGrid()->setScanNewLine(newLine);
        press(Qt::Key_M, Qt::AltModifier);
        QCOMPARE(focused(), doc.form.lineGrid()->scanBox());
        for (const QString &code : {lampCode, pendantCode, lampCode})
            field(code);
        QCOMPARE(gridLines(doc.form), lines);
        QCOMPARE(focused(), doc.form.lineGrid()->scanBox());
        QCOMPARE(doc.form.edtTotal->text(), QStringLiteral("130"));
    }

    // An unknown code beeps and says so in the status bar, in the box and in the goods cell alike; it
    // never becomes goods, and a goods name typed into the cell stays a name.
    void unknownCodeCreatesNothing()
    {
        ScanSet set;
        NewDocument<TInOutFrm> doc(set, 2002);
        QVERIFY(doc.shown());
        press(Qt::Key_M, Qt::AltModifier);
        field(unknownCode);
        QCOMPARE(doc.form.statusPanel(3)->text(), QStringLiteral("条码“96385074”不是任何货品的条码"));
        QCOMPARE(gridLines(doc.form), QStringList());

        doc.form.lineGrid()->moveTo(0, doc.form.columnOf(LineField::Goods));
        QCOMPARE(focused(), doc.form.cbGoods);
        doc.form.statusPanel(3)->clear();
        field(QStringLiteral("6920000000000"));
        QCOMPARE(doc.form.statusPanel(3)->text(), QStringLiteral("条码“6920000000000”不是任何货品的条码"));
        QCOMPARE(focused(), doc.form.cbGoods);
        QCOMPARE(gridLines(doc.form), QStringList());
        QCOMPARE(set.session().lists().goods.IndexOfName(QStringLiteral("6920000000000")), -1);
        QCOMPARE(set.session().lists().goods.IndexOfName(unknownCode), -1);

        field(QStringLiteral("A4"));
        QCOMPARE(focused(), doc.form.cbUnit);
        QVERIFY(set.session().lists().goods.IndexOfName(QStringLiteral("A4")) >= 0);
    }

    // Scanned into the goods cell: the line is filled, the next scan goes into the next line's goods cell,
    // a repeated code adds 1; the pick list finds goods by a typed code too.
    void goodsCellTakesScans()
    {
        ScanSet set;
        NewDocument<TInOutFrm> doc(set, 2002);
        QVERIFY(doc.shown());
        doc.form.lineGrid()->moveTo(0, doc.form.columnOf(LineField::Goods));
        field(lampCode);
        QCOMPARE(focused(), doc.form.cbGoods);
        QCOMPARE(doc.form.activeOverlay(), doc.form.cbGoods);
        field(pendantCode);
        field(lampCode);
        QCOMPARE(gridLines(doc.form), (QStringList{"台灯 盏 2 25", "吊灯  1 80"}));
        QCOMPARE(doc.form.cbGoods->matches(pendantCode).value(0), QStringLiteral("吊灯"));
    }

    // Twenty codes queued at once, as a fast scanner sends them, are all counted.
    void fastScansLoseNothing()
    {
        ScanSet set;
        NewDocument<TInOutFrm> doc(set, 2002);
        QVERIFY(doc.shown());
        QLineEdit *box = doc.form.lineGrid()->scanBox();
        box->setFocus();
        for (int i = 0; i < 20; ++i)
            queueScan(box, i % 4 == 3 ? pendantCode : lampCode);
        QCoreApplication::processEvents();
        QTRY_COMPARE(gridLines(doc.form), (QStringList{"台灯 盏 15 25", "吊灯  5 80"}));
    }
};

VELMORA_TEST(TestScanning)
#include "tst_scanning.moc"
