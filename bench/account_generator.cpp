/*
 * Converts planned documents into table rows and inserts them directly, without going through the
 * document save path. Each table's rows collect in a Batch and are inserted a hundred at a time.
 * The t_inoutd batch always flushes t_inout first. Document and master-data numbers come from
 * per-day counters kept in memory. Stock quantities and values also build up in memory, and both
 * are written only by finish, as T_Stock and T_Seqn rows. The constructor loads the lookup lists
 * and opens a transaction, write commits every 2000 documents, and finish must be called last,
 * since the destructor rolls back whatever is still uncommitted.
 */
#include "account_generator.h"

#include "app/function_registry.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/posting.h"
#include "documents/document.h"

#include <QHash>
#include <map>

namespace velmora {

namespace {

// Rows of one table, written a hundred at a time with one multi-row insert. An invalid QVariant is NULL.
class Batch
{
public:
    Batch(Database &db, QString table, QStringList columns) : m_db(db), m_table(std::move(table)), m_columns(std::move(columns)) {}

    void add(QVariantList row)
    {
        m_rows.append(std::move(row));
        // Once 100 rows are pending the batch writes them, so at most kRows rows are ever buffered
        // per table.
        if (m_rows.size() == kRows)
            flush();
    }

    // Rows of `table` are written before any of this batch (lines need their heads: the stock
    // summary's triggers read a line's document kind from its head).
    void writeAfter(Batch *table) { m_after = table; }

    void flush()
    {
        if (m_rows.isEmpty())
            return;
        // The linked batch is flushed first, so head rows are already in the table when the lines
        // that refer to them arrive.
        if (m_after)
            m_after->flush();
        const int n = int(m_rows.size());
        Query *q = nullptr;
        std::unique_ptr<Query> partial;
        // A full batch reuses one statement prepared on first use, and a shorter remainder gets a
        // one-off statement. For example, 230 rows go out as two full inserts through the cached
        // query and then one 30-row insert.
        if (n == kRows) {
            if (!m_full)
                m_full = std::make_unique<Query>(m_db, sql(n));
            q = m_full.get();
        } else {
            partial = std::make_unique<Query>(m_db, sql(n));
            q = partial.get();
        }
        const int c = int(m_columns.size());
        for (int r = 0; r < n; ++r) {
            for (int i = 0; i < c; ++i) {
                // Parameters are numbered across the whole statement, matching sql(). With 3
                // columns, row 2 column 1 binds to v7.
                const QString name = QStringLiteral("v%1").arg(r * c + i);
                const QVariant &v = m_rows[r][i];
                if (!v.isValid())
                    q->bindNull(name);
                else
                    q->bind(name, v);
            }
        }
        q->exec();
        m_rows.clear();
    }

private:
    static constexpr int kRows = 100;

    QString sql(int rows) const
    {
        QStringList values;
        const int c = int(m_columns.size());
        for (int r = 0; r < rows; ++r) {
            QStringList params;
            for (int i = 0; i < c; ++i)
                params << QStringLiteral(":v%1").arg(r * c + i);
            values << QLatin1Char('(') + params.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        // For 2 rows of columns a,b this gives "insert into t(a,b) values (:v0,:v1),(:v2,:v3)".
        // The table and column names are pasted into the text, not bound.
        return QStringLiteral("insert into %1(%2) values %3").arg(m_table, m_columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
    }

    Database &m_db;
    QString m_table;
    QStringList m_columns;
    QList<QVariantList> m_rows;
    // Not owned; it must outlive this batch.
    Batch *m_after = nullptr;
    // Built once with exactly kRows rows of placeholders and kept for every later full flush.
    std::unique_ptr<Query> m_full;
};

// One row per storage and goods pair. price is the stock value and is set only by
// updateGoodsValue, as unitPrice times num.
struct StockRow
{
    QString storage;
    QString name;
    double num = 0;
    double unitPrice = 0;
    double price = 0;
};

// One counter per bill type, day and prefix. seqn is the last number handed out and becomes the
// t_seqn row at finish.
struct SeqnRow
{
    int billtype;
    QString name;
    QString prefix;
    QString day;
    qlonglong seqn;
};

double number(const QString &text)
{
    return parseNumber(text, nullptr);
}

} // namespace

struct DirectAccountWriter::Impl
{
    Impl(Database &database, const QString &op)
        : db(database),
          operatorName(op),
          basedata(db, QStringLiteral("t_basedata"), {QStringLiteral("billtype"), QStringLiteral("id"), QStringLiteral("name")}),
          inout(db, QStringLiteral("t_inout"),
                {QStringLiteral("billtype"), QStringLiteral("id"), QStringLiteral("billid"), QStringLiteral("makedate"),
                 QStringLiteral("depa"), QStringLiteral("usages"), QStringLiteral("total"), QStringLiteral("give"), QStringLiteral("maker"),
                 QStringLiteral("remark"), QStringLiteral("operator")}),
          inoutd(db, QStringLiteral("t_inoutd"),
                 {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("unit"), QStringLiteral("storage"),
                  QStringLiteral("storage1"), QStringLiteral("unitprice"), QStringLiteral("num"), QStringLiteral("price"),
                  QStringLiteral("remark"), QStringLiteral("cost")}),
          balance(db, QStringLiteral("t_balance"),
                  {QStringLiteral("billtype"), QStringLiteral("id"), QStringLiteral("makedate"), QStringLiteral("type"),
                   QStringLiteral("depa"), QStringLiteral("mode"), QStringLiteral("mustprice"), QStringLiteral("inprice"),
                   QStringLiteral("outprice"), QStringLiteral("maker"), QStringLiteral("remark"), QStringLiteral("operator")})
    {
        // The session that saves documents has its lists loaded first (which adds the two built-in types).
        lists.LoadLookupLists(db);
        // Every line flush now writes pending heads first.
        inoutd.writeAfter(&inout);
        // This transaction stays open until the first 2000-document commit or finish. The
        // destructor rolls it back if it is still open.
        db.begin();
    }

    QString nextNumber(int billtype, const QString &kindName, const QString &prefix, const QDate &day)
    {
        // The key separates counters by bill type, day and untrimmed prefix, and a new key starts
        // at 0.
        const QString d = day.toString(QStringLiteral("yyMMdd"));
        const QString key = QString::number(billtype) + QLatin1Char('|') + d + QLatin1Char('|') + prefix;
        auto it = seqn.find(key);
        if (it == seqn.end())
            it = seqn.insert(key, SeqnRow{billtype, kindName, prefix, d, 0});
        ++it->seqn;
        // The counter is zero-padded to five digits: the third number of a day gives the trimmed
        // prefix, then yyMMdd, then "00003".
        return prefix.trimmed() + d + QStringLiteral("%1").arg(it->seqn, 5, 10, QLatin1Char('0'));
    }

    // SavePending of one list: the newest pending name gets the smallest number.
    void savePending(LookupList &list, const QDate &day)
    {
        const int pending = list.pendingCount();
        if (pending == 0)
            return;
        QStringList names;
        // Pending names are the last `pending` entries of the list. They are copied out before
        // DiscardPending removes them.
        for (int i = list.Count() - pending; i < list.Count(); ++i)
            names << list.Items(i).name;
        list.DiscardPending();
        QStringList ids(pending);
        // Numbering runs from the last index down, so with pending A, B, C, C gets 00001, B gets
        // 00002 and A gets 00003.
        for (int j = pending - 1; j >= 0; --j)
            ids[j] = nextNumber(list.billtype(), list.numberingName(), list.prefix(), day);
        for (int j = 0; j < pending; ++j) {
            // Each name is re-added under its new id and also queued as a t_basedata row.
            list.Add(ids[j], names[j], true);
            basedata.add({list.billtype(), ids[j], names[j]});
        }
    }

    QString idOf(LookupList &list, const QString &name) { return list.idOfName(name); }
    // A blank name gives an empty id without a lookup.
    QString optionalIdOf(LookupList &list, const QString &name) { return name.trimmed().isEmpty() ? QString() : list.idOfName(name); }

    // The 0x1f character joins storage and goods into one hash key.
    static QString stockKey(const QString &storage, const QString &name) { return storage + QChar(0x1f) + name; }

    void postStock(const QString &storage, const QString &name, double quantity, double unitPrice)
    {
        const QString key = stockKey(storage, name);
        auto it = stock.find(key);
        // A new pair starts with the given quantity and unit price. It is also recorded under its
        // goods so updateGoodsValue can find every storage that holds the goods.
        if (it == stock.end()) {
            stock.insert(key, StockRow{storage, name, quantity, unitPrice, 0});
            stockOfGoods[name].append(key);
            return;
        }
        it->num = it->num + quantity;
        // A zero unit price leaves the stored one unchanged, which is how ordinary bills move
        // quantity only.
        if (unitPrice != 0)
            it->unitPrice = unitPrice;
    }

    void updateGoodsValue(const QString &name, double unitPrice)
    {
        // Every storage of the goods takes the new unit price and is revalued: 4 units at 2.5 give
        // a value of 10.
        for (const QString &key : stockOfGoods.value(name)) {
            StockRow &r = stock[key];
            r.unitPrice = unitPrice;
            r.price = unitPrice * r.num;
        }
    }

    // fillCostPrices as the save path runs it: before the names are saved, from the stock of the moment.
    void fillCosts(Document &doc)
    {
        if (familyOf(doc.code) != DocumentFamily::GoodsBill)
            return;
        for (DocumentLine &l : doc.lines) {
            // A cost the document already carries is kept.
            if (!l.isLine() || !l.cost.isEmpty())
                continue;
            if (doc.code == 2001 || doc.code == 9201) {
                l.cost = QStringLiteral("0");
                continue;
            }
            // Lines with no matching stock row keep an empty cost, which normalize then turns into
            // "0".
            const QString storage = l.warehouse.trimmed().isEmpty() ? QString() : lists.warehouses.idOfName(l.warehouse);
            const auto it = stock.constFind(stockKey(storage, lists.goods.idOfName(l.goods)));
            if (it != stock.constEnd())
                l.cost = formatNumber(it->unitPrice);
        }
    }

    // The kinds' checks turn empty numbers into "0" and set the operator.
    void normalize(Document &doc)
    {
        doc.operatorName = operatorName;
        for (QString *v : {&doc.total, &doc.settled, &doc.amount}) {
            if (v->isEmpty())
                *v = QStringLiteral("0");
        }
        for (DocumentLine &l : doc.lines) {
            for (QString *cell : {&l.quantity, &l.unitPrice, &l.amount, &l.cost}) {
                if (cell->isEmpty())
                    *cell = QStringLiteral("0");
            }
        }
    }

    void write(Document doc)
    {
        const int code = doc.code;
        const FunctionInfo *info = FunctionRegistry::find(code);
        // FunctionRegistry::find must return an entry for every code passed in here.
        const int sign = info->sign;
        // Costs are filled before addNewNames and before pending names are numbered, so they are
        // read from stock as it stood before this document.
        fillCosts(doc);
        addNewNames(lists, doc);
        normalize(doc);
        if (hasLines(code))
            computeTotals(doc);
        // New master data is numbered before the document itself.
        for (LookupList *l : documentLists(lists, code))
            savePending(*l, doc.date);
        doc.id = nextNumber(code, numberingName(code), info->numberPrefix, doc.date);
        const QString maker = idOf(lists.handlers, doc.handler);
        const QVariant date = doc.date;

        switch (familyOf(code)) {
        case DocumentFamily::GoodsBill:
        case DocumentFamily::Transfer:
        case DocumentFamily::OpeningStock: {
            const bool bill = familyOf(code) == DocumentFamily::GoodsBill;
            const bool purchase = code == 2001 || code == 9201;
            // Only goods bills have a partner. Codes 2001 and 9201 look it up among suppliers and
            // other bills among customers, while transfers and opening stock leave it empty.
            const QString depa = !bill ? QString() : idOf(purchase ? lists.suppliers : lists.customers, doc.partner);
            const double total = number(doc.total);
            const double give = bill ? number(doc.settled) : 0.0;
            // The voucher goes into billid only for goods bills, and other families get NULL.
            inout.add({code, doc.id, bill ? QVariant(doc.voucher) : QVariant(), date, depa, doc.purpose, total, give, maker, doc.remark,
                       doc.operatorName});
            BalanceRow row;
            // A balance row is written only when BalanceRowFor accepts the code. Its operator
            // column is NULL.
            if (BalanceRowFor(code, row, depa, total, give)) {
                balance.add({code, doc.id, date, row.type, row.depa, row.mode, row.mustPrice, row.inPrice, row.outPrice, maker, doc.remark,
                             QVariant()});
            }
            // For ordinary bills the stock change of a line is quantity × StockDirection × the
            // registry sign.
            const int direction = StockDirection(code) * sign;
            for (const DocumentLine &l : std::as_const(doc.lines)) {
                if (!l.isLine())
                    continue;
                const QString goods = idOf(lists.goods, l.goods);
                const QString unit = optionalIdOf(lists.units, l.unit);
                const QString from = optionalIdOf(lists.warehouses, l.warehouse);
                const double q = number(l.quantity);
                const double p = number(l.unitPrice);
                const double amount = number(l.amount);
                // Only entries that pass isLine are counted.
                ++lineCount;
                // Code 2012 takes q out of the source storage and puts it into the target, both at
                // price p, then revalues the goods.
                if (code == 2012) {
                    const QString to = optionalIdOf(lists.warehouses, l.warehouseTo);
                    inoutd.add({doc.id, goods, unit, from, to, p, q * sign, amount * sign, l.remark, p});
                    postStock(from, goods, -q, p);
                    postStock(to, goods, q, p);
                    updateGoodsValue(goods, p);
                } else if (code == 8002) {
                    inoutd.add({doc.id, goods, unit, from, QVariant(), p, q * sign, amount * sign, l.remark, number(l.cost)});
                    postStock(from, goods, q, p);
                    updateGoodsValue(goods, p);
                } else {
                    inoutd.add(
                        {doc.id, goods, unit, from, QVariant(), p, q * sign, amount * sign, l.remark, purchase ? 0.0 : number(l.cost)});
                    // A unit price of 0 moves quantity without touching the stored price. Only
                    // code 2001 then revalues the goods at the purchase price.
                    postStock(from, goods, direction * q, 0);
                    if (code == 2001)
                        updateGoodsValue(goods, p);
                }
            }
            break;
        }
        case DocumentFamily::MoneyVoucher: {
            // Code 2003 books the amount as income against a customer, and any other code books it
            // as expenditure against a supplier.
            const bool receipt = code == 2003;
            const QString depa = idOf(receipt ? lists.customers : lists.suppliers, doc.partner);
            const double amount = number(doc.amount);
            balance.add({code, doc.id, date, doc.type, depa, receipt ? QStringLiteral("收入") : QStringLiteral("支出"), 0.0,
                         receipt ? amount : 0.0, receipt ? 0.0 : amount, maker, doc.remark, doc.operatorName});
            break;
        }
        case DocumentFamily::OpeningBalance: {
            // Code 8003 opens a customer claim, and the other code opens a supplier debt, booked
            // in mustprice.
            const bool receivable = code == 8003;
            const QString depa = idOf(receivable ? lists.customers : lists.suppliers, doc.partner);
            balance.add({code, doc.id, date, receivable ? QStringLiteral("期初债权") : QStringLiteral("期初债务"), depa,
                         receivable ? QStringLiteral("收入") : QStringLiteral("支出"), number(doc.amount), 0.0, 0.0, maker, doc.remark,
                         doc.operatorName});
            break;
        }
        case DocumentFamily::None: break;
        }
        // Every 2000 documents the buffered rows are flushed and committed, because unflushed rows
        // would otherwise miss that commit. A new transaction is then started, which keeps each
        // one bounded.
        if (++documentCount % 2000 == 0) {
            flushAll();
            db.commit();
            db.begin();
        }
    }

    void flushAll()
    {
        basedata.flush();
        // Flushing inout here is also what inoutd would do first through writeAfter.
        inout.flush();
        inoutd.flush();
        balance.flush();
    }

    void finish()
    {
        flushAll();
        // Stock rows reflect only the final in-memory state, one row per storage and goods pair.
        Batch stockRows(db, QStringLiteral("t_stock"),
                        {QStringLiteral("storage"), QStringLiteral("name"), QStringLiteral("num"), QStringLiteral("unitprice"),
                         QStringLiteral("price")});
        for (const StockRow &r : std::as_const(stock))
            stockRows.add({r.storage, r.name, r.num, r.unitPrice, r.price});
        stockRows.flush();
        Batch seqnRows(db, QStringLiteral("t_seqn"),
                       {QStringLiteral("billtype"), QStringLiteral("name"), QStringLiteral("prefix"), QStringLiteral("seqndate"),
                        QStringLiteral("seqn")});
        // Each counter is stored with the last number it issued.
        for (const SeqnRow &r : std::as_const(seqn))
            seqnRows.add({r.billtype, r.name, r.prefix, r.day, r.seqn});
        seqnRows.flush();
        db.commit();
    }

    Database &db;
    QString operatorName;
    LookupLists lists;
    Batch basedata, inout, inoutd, balance;
    QHash<QString, SeqnRow> seqn;
    QHash<QString, StockRow> stock;
    QHash<QString, QStringList> stockOfGoods;
    qint64 documentCount = 0;
    qint64 lineCount = 0;
};

DirectAccountWriter::DirectAccountWriter(Database &db, const QString &operatorName) : d(std::make_unique<Impl>(db, operatorName)) {}

DirectAccountWriter::~DirectAccountWriter()
{
    // Rows written after the last commit are discarded when finish was never called.
    if (d->db.inTransaction())
        d->db.rollback();
}

void DirectAccountWriter::write(Document doc)
{
    d->write(std::move(doc));
}

void DirectAccountWriter::finish()
{
    d->finish();
}

qint64 DirectAccountWriter::documents() const
{
    return d->documentCount;
}

qint64 DirectAccountWriter::lines() const
{
    return d->lineCount;
}

void generateAccountSet(Database &db, const PlanScale &scale, const QString &operatorName, const std::function<void(qint64)> &progress)
{
    DocumentPlanner planner(scale);
    DirectAccountWriter writer(db, operatorName);
    Document doc;
    // The same Document is refilled by the planner on each pass, and write gets its own copy.
    while (planner.next(doc)) {
        writer.write(doc);
        // Progress is reported at 10000, 20000 and so on, and not at the final count unless that
        // is a multiple of 10000.
        if (progress && writer.documents() % 10000 == 0)
            progress(writer.documents());
    }
    writer.finish();
}

} // namespace velmora
