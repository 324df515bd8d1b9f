#include "document_fixture.h"

#include "app/sale_price_ini.h"
#include "data/sale_price_table.h"
#include "documents/sale_prices.h"

#include <QDir>
#include <QFile>

using namespace velmora;
using namespace velmora::test;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An account set that knows the customer 客户甲 and the goods 台灯 and 吊灯 (saved by a purchase and a sale).
struct PriceSet : DocumentSet
{
    PriceSet()
    {
        Document buy = newDocument(2001, QStringLiteral("供应商甲"),
                                   {goodsLine(QStringLiteral("台灯"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("A库")),
                                    goodsLine(QStringLiteral("吊灯"), QStringLiteral("10"), QStringLiteral("5"), QStringLiteral("A库"))});
        saveOk(buy);
        Document sale = newDocument(2002, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("吊灯"), QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("A库"))});
        saveOk(sale);
    }
    QString iniPath() { return session().priceIniPath(); }
    QString price(const QString &customer, const QString &goods) { return rememberedSalePrice(session(), customer, goods); }
};

} // namespace

class TestSalePrices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The sale's own transaction remembers its prices: the later of two lines of one goods wins, a
    // modified bill changes them, a refused save leaves none, another client of the account set reads
    // them, and no file is written beside the program.
    void salesBillRemembersItsPricesInTheAccountSet()
    {
        PriceSet set;
        Document first =
            newDocument(2002, QStringLiteral("客户甲"),
                        {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("12.5"), QStringLiteral("A库"))});
        set.saveOk(first);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("12.5"));

        // An engine error on the second line: the save is refused and takes the first line's price with it.
        set.db().exec(QStringLiteral("create unique index ux_test_line on t_inoutd(id, name)"));
        Document refused =
            newDocument(2002, QStringLiteral("客户甲"),
                        {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("A库")),
                         goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("51"), QStringLiteral("A库"))});
        QVERIFY(!set.save(refused).ok);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("12.5"));
        set.db().exec(QStringLiteral("drop index ux_test_line"));

        Document sale = newDocument(2002, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("12.5"), QStringLiteral("A库")),
                                     goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("13"), QStringLiteral("A库"))});
        set.saveOk(sale);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("13"));
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("吊灯")), QStringLiteral("20"));
        QCOMPARE(set.price(QStringLiteral("客户乙"), QStringLiteral("台灯")), QString());

        sale.lines[1].unitPrice = QStringLiteral("14.25");
        QVERIFY(set.save(sale, 2).ok);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("14.25"));
        QCOMPARE(set.count(QStringLiteral("t_saleprice")), 2);

        // A sales return remembers nothing.
        Document back = newDocument(9202, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("99"), QStringLiteral("A库"))});
        set.saveOk(back);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("14.25"));

        const std::unique_ptr<Database> other = set.openSecondConnection();
        const std::optional<double> seen =
            storedSalePrice(*other, set.idOf(1004, QStringLiteral("客户甲")), set.idOf(1005, QStringLiteral("台灯")));
        QVERIFY(seen.has_value());
        QCOMPARE(*seen, 14.25);
        QVERIFY(!QFileInfo::exists(set.iniPath()));
    }

    // ph.ini of an older version is taken over once: known customers and goods only, prices the account
    // set remembers already stay, and the file is left exactly as it was.
    void oldPriceFileIsTakenOverOnce()
    {
        PriceSet set;
        const QByteArray ini =
            QStringLiteral("[客户甲]\r\n台灯=12.5\r\n吊灯=30\r\n不存在的货品=3\r\n风扇=abc\r\n\r\n[不存在的客户]\r\n台灯=9\r\n").toUtf8();
        writeFile(set.iniPath(), ini);

        const SalePriceTakeOver first = takeOverSalePriceIni(set.session());
        QCOMPARE(first.outcome, SalePriceTakeOver::Outcome::TakenOver);
        QCOMPARE(first.takenOver, 1);
        QCOMPARE(first.kept, 1);
        QCOMPARE(first.skipped, 3);
        QVERIFY2(first.notice(set.iniPath()).contains(QStringLiteral("1 条")), qPrintable(first.notice(set.iniPath())));
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("12.5"));
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("吊灯")), QStringLiteral("20"));
        QCOMPARE(readFile(set.iniPath()), ini);

        // Once only: a later sale's price is never overwritten by the old file.
        Document sale = newDocument(2002, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("台灯"), QStringLiteral("1"), QStringLiteral("16"), QStringLiteral("A库"))});
        set.saveOk(sale);
        const SalePriceTakeOver again = takeOverSalePriceIni(set.session());
        QCOMPARE(again.outcome, SalePriceTakeOver::Outcome::AlreadyDone);
        QCOMPARE(again.notice(set.iniPath()), QString());
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("16"));
        QCOMPARE(readFile(set.iniPath()), ini);
    }

    // A ph.ini that cannot be read is kept as it is and reported; nothing is marked, so once it can be
    // read it is taken over on a later opening. No file at all: nothing to do, ever.
    void unreadablePriceFileIsKept_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<bool>("folder");
        QTest::newRow("a NUL byte") << QStringLiteral("[客户甲]\r\n台灯=12.5\r\n").toUtf8().append('\0').append("\r\n") << false;
        QTest::newRow("binary data") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false;
        QTest::newRow("a folder named ph.ini") << QByteArray() << true;
    }

    void unreadablePriceFileIsKept()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(bool, folder);
        PriceSet set;
        if (folder)
            QVERIFY(QDir().mkpath(set.iniPath()));
        else
            writeFile(set.iniPath(), damaged);

        const SalePriceTakeOver r = takeOverSalePriceIni(set.session());
        QCOMPARE(r.outcome, SalePriceTakeOver::Outcome::Unreadable);
        QVERIFY2(r.notice(set.iniPath()).contains(QDir::toNativeSeparators(set.iniPath())), qPrintable(r.notice(set.iniPath())));
        QVERIFY(r.notice(set.iniPath()).contains(QStringLiteral("文件保持原样")));
        // Selling goes on, and the file is never written.
        Document sale = newDocument(2002, QStringLiteral("客户甲"),
                                    {goodsLine(QStringLiteral("吊灯"), QStringLiteral("1"), QStringLiteral("21"), QStringLiteral("A库"))});
        set.saveOk(sale);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("吊灯")), QStringLiteral("21"));
        if (folder) {
            QVERIFY(QFileInfo(set.iniPath()).isDir());
            QVERIFY(QDir().rmdir(set.iniPath()));
        } else {
            QCOMPARE(readFile(set.iniPath()), damaged);
        }

        writeFile(set.iniPath(), QStringLiteral("[客户甲]\r\n台灯=12.5\r\n").toUtf8());
        const SalePriceTakeOver repaired = takeOverSalePriceIni(set.session());
        QCOMPARE(repaired.outcome, SalePriceTakeOver::Outcome::TakenOver);
        QCOMPARE(repaired.takenOver, 1);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QStringLiteral("12.5"));
    }

    void missingPriceFileIsNoticedOnce()
    {
        PriceSet set;
        QCOMPARE(takeOverSalePriceIni(set.session()).outcome, SalePriceTakeOver::Outcome::NoFile);
        writeFile(set.iniPath(), QStringLiteral("[客户甲]\r\n台灯=12.5\r\n").toUtf8());
        QCOMPARE(takeOverSalePriceIni(set.session()).outcome, SalePriceTakeOver::Outcome::AlreadyDone);
        QCOMPARE(set.price(QStringLiteral("客户甲"), QStringLiteral("台灯")), QString());
    }
};

VELMORA_TEST(TestSalePrices)
#include "tst_sale_prices.moc"
