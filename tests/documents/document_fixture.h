#pragma once

// Small builders shared by the document tests: one account set, documents typed as a clerk would.

#include "test_support.h"

#include "app/clock.h"
#include "data/lookup_lists.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace velmora::test {

inline DocumentLine goodsLine(const QString &goods, const QString &quantity, const QString &price, const QString &warehouse,
                              const QString &unit = QStringLiteral("个"))
{
    DocumentLine l;
    l.goods = goods;
    l.unit = unit;
    l.quantity = quantity;
    l.unitPrice = price;
    l.warehouse = warehouse;
    return l;
}

inline DocumentLine transferLine(const QString &goods, const QString &quantity, const QString &price, const QString &from,
                                 const QString &to)
{
    DocumentLine l = goodsLine(goods, quantity, price, from);
    l.warehouseTo = to;
    return l;
}

// 512 random bytes over the start of a page in the middle of a (closed) SQLite file, as a failing disk
// would write them.
inline void damageMiddlePage(const QString &file)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 pages = f.size() / 4096;
    QVERIFY(pages > 8);
    QVERIFY(f.seek((pages / 2) * 4096));
    QRandomGenerator random(15);
    QByteArray noise(512, Qt::Uninitialized);
    for (char &c : noise)
        c = char(random.bounded(256));
    f.write(noise);
}

inline Document newDocument(int code, const QString &partner = QString(), const QList<DocumentLine> &lines = {})
{
    Document d;
    d.code = code;
    d.date = QDate(2026, 3, 10);
    d.partner = partner;
    d.handler = QStringLiteral("张三");
    d.lines = lines;
    return d;
}

// A session with its lists loaded and a fixed day for numbering.
class DocumentSet : public TestAccountSet
{
public:
    DocumentSet()
    {
        setToday(QDate(2026, 3, 15));
        session().CurrentOperator = QStringLiteral("王会计");
        session().lists().LoadLookupLists(db());
    }
    ~DocumentSet() { setToday(QDate()); }

    // What a clerk does: names typed become pending, the check passes, every stock question is
    // answered Yes, and the document is saved.
    SaveResult save(Document &doc, int editMode = 1)
    {
        addNewNames(session().lists(), doc);
        const CheckResult check = checkDocument(session(), doc);
        if (!check.passed()) {
            SaveResult refused;
            refused.message = check.message;
            return refused;
        }
        return storeDocument(session(), doc, editMode);
    }

    QString saveOk(Document &doc, int editMode = 1)
    {
        const SaveResult r = save(doc, editMode);
        if (!r.ok)
            qWarning("save failed: %s", qPrintable(r.fullMessage()));
        return r.ok ? r.id : QString();
    }

    QString idOf(int billtype, const QString &name)
    {
        Query q(db(), QStringLiteral("select id from t_basedata where billtype=:b and name=:n"));
        q.bind(QStringLiteral("b"), billtype).bind(QStringLiteral("n"), name).exec();
        return q.next() ? q.text(QStringLiteral("id")) : QString();
    }

    // Quantity on hand of goods in a warehouse (names); NaN-free: a missing row reads as 0.
    double stock(const QString &warehouse, const QString &goods)
    {
        Query q(db(), QStringLiteral("select num from t_stock where storage=:s and name=:n"));
        q.bind(QStringLiteral("s"), warehouse.isEmpty() ? QString() : idOf(1007, warehouse))
            .bind(QStringLiteral("n"), idOf(1005, goods))
            .exec();
        return q.next() ? q.number(QStringLiteral("num")) : 0.0;
    }

    double stockUnitValue(const QString &warehouse, const QString &goods)
    {
        Query q(db(), QStringLiteral("select unitprice from t_stock where storage=:s and name=:n"));
        q.bind(QStringLiteral("s"), idOf(1007, warehouse)).bind(QStringLiteral("n"), idOf(1005, goods)).exec();
        return q.next() ? q.number(QStringLiteral("unitprice")) : -1.0;
    }

    // Puts goods into a warehouse with an opening-stock document.
    QString openingStock(const QString &goods, const QString &quantity, const QString &price, const QString &warehouse)
    {
        Document d = newDocument(8002, QString(), {goodsLine(goods, quantity, price, warehouse)});
        return saveOk(d);
    }

    // Row counts of every table a save writes, to prove a failure left nothing behind.
    QList<int> footprint()
    {
        QList<int> out;
        for (const char *t : {"t_basedata", "t_inout", "t_inoutd", "t_balance", "t_stock", "t_seqn"})
            out << count(QLatin1String(t));
        out << scalar(QStringLiteral("select coalesce(sum(seqn),0) from t_seqn")).toInt();
        out << int(scalar(QStringLiteral("select coalesce(sum(num),0) from t_stock")).toDouble() * 1000);
        return out;
    }
};

} // namespace velmora::test
