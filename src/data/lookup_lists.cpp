/*
 * Holds each kind of master data in memory and keeps it in step with t_basedata. Loading reads the
 * rows of several lists with one ordered statement and appends them through Add, which also fills
 * two hashes mapping a name or an id to the index of its first entry. Names typed into a form are
 * added as pending entries without an id. A save then calls SavePending to number and write them,
 * and MarkPendingSaved to flag them saved. Closing the form calls DiscardPending instead. Any
 * removal that shifts indexes rebuilds both hashes. LookupLists bundles the ten lists of an
 * account set and loads them together.
 */
#include "data/lookup_lists.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/numbering.h"
#include "data/row_cursor.h"
#include "data/schema.h"
#include "data/unique_names.h"

namespace velmora {

LookupList::LookupList(int billtype, QString numberingName, QString prefix, QString ensuredId, QString ensuredName)
    : m_billtype(billtype),
      m_numberingName(std::move(numberingName)),
      m_prefix(std::move(prefix)),
      m_ensuredId(std::move(ensuredId)),
      m_ensuredName(std::move(ensuredName))
{}

// The first-match hashes only take the new index when no earlier entry holds the name or id, so
// look-ups keep returning the earliest entry in list order. Pending entries have an empty id and
// never enter the id hash.
LookupEntry &LookupList::Add(const QString &id, const QString &name, bool saved)
{
    const int index = int(m_entries.size());
    m_entries.append(LookupEntry{id, name, saved, pinyin::searchKeys(name)});
    if (!saved)
        ++m_pendingCount;
    if (!m_firstByName.contains(name))
        m_firstByName.insert(name, index);
    if (!id.isEmpty() && !m_firstById.contains(id))
        m_firstById.insert(id, index);
    return m_entries.last();
}

LookupEntry &LookupList::AddPending(const QString &name)
{
    return Add(QString(), name, false);
}

int LookupList::IndexOfName(const QString &name) const
{
    return m_firstByName.value(name, -1);
}

QList<int> LookupList::search(const QString &typed, int limit) const
{
    // The limit is checked before each entry is tested, so with limit 3 the loop stops as soon as
    // the third match has been collected.
    const pinyin::Matcher matcher(typed);
    QList<int> found;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (limit > 0 && found.size() >= limit)
            break;
        if (!m_entries[i].hidden && matcher.matches(m_entries[i].keys))
            found << i;
    }
    return found;
}

void LookupList::setHidden(const QString &name, bool hidden)
{
    // Only the first entry of the name is affected; later duplicates keep their own flag.
    const int i = IndexOfName(name);
    if (i >= 0)
        m_entries[i].hidden = hidden;
}

void LookupList::loadHidden(Database &db)
{
    // An account set without the catalogue table simply has no hidden goods.
    if (!hasTable(db, QStringLiteral("t_goodsinfo")))
        return;
    Query q(db, QStringLiteral("select goods from t_goodsinfo where disabled<>0"));
    q.exec();
    while (q.next()) {
        // Ids map to their first entry only, so a duplicate id further down stays visible.
        const int i = m_firstById.value(q.value(0).toString(), -1);
        if (i >= 0)
            m_entries[i].hidden = true;
    }
}

void LookupList::RemoveAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Removing the last entry shifts no index, so the hashes are patched in place. Any other
    // removal moves every later index down by one, and both hashes are rebuilt.
    const bool last = index == m_entries.size() - 1;
    const LookupEntry removed = m_entries.takeAt(index);
    if (!removed.saved)
        --m_pendingCount;
    if (last) {
        // The removed entry can only be the first of its name if no earlier one exists.
        if (m_firstByName.value(removed.name, -1) == index)
            m_firstByName.remove(removed.name);
        if (!removed.id.isEmpty() && m_firstById.value(removed.id, -1) == index)
            m_firstById.remove(removed.id);
    } else {
        rebuildIndex();
    }
}

void LookupList::rebuildIndex()
{
    m_firstByName.clear();
    m_firstById.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!m_firstByName.contains(m_entries[i].name))
            m_firstByName.insert(m_entries[i].name, i);
        if (!m_entries[i].id.isEmpty() && !m_firstById.contains(m_entries[i].id))
            m_firstById.insert(m_entries[i].id, i);
    }
}

void LookupList::SavePending(Database &db, const QSet<QString> *referenced)
{
    // Pending entries are the newest, apart from those an earlier save of the open form left out. The
    // newest is numbered first; all of them are written together.
    QList<int> written;
    int left = m_pendingCount;
    // The scan runs from the end and stops once m_pendingCount unsaved entries have been seen, so
    // saved entries above the last pending one are never visited.
    for (int i = int(m_entries.size()) - 1; i >= 0 && left > 0; --i) {
        LookupEntry &e = m_entries[i];
        if (e.saved)
            continue;
        --left;
        const QString oldId = e.id;
        // Every pending entry loses the id a previous save gave it. Entries left out by
        // `referenced` therefore stay pending with an empty id, and one that is written gets a
        // fresh id below.
        if (!oldId.isEmpty() && m_firstById.value(oldId, -1) == i)
            m_firstById.remove(oldId);
        e.id.clear();
        if (referenced && !referenced->contains(e.name))
            continue;
        written << i;
    }
    if (written.isEmpty())
        return;
    QStringList names;
    for (const int i : std::as_const(written))
        names << m_entries[i].name;
    // Another client may have stored a name since this list was loaded: its record is used.
    const QStringList ids = insertOrFindNames(db, m_billtype, m_numberingName, m_prefix, names);
    for (int k = 0; k < written.size(); ++k) {
        const int i = written[k];
        m_entries[i].id = ids[k];
        // An id already in the hash, for example a record another client stored and an older entry
        // holds, keeps pointing at that earlier entry.
        if (!m_firstById.contains(ids[k]))
            m_firstById.insert(ids[k], i);
    }
}

void LookupList::MarkPendingSaved()
{
    // Only pending entries that SavePending gave an id become saved. Entries it left out keep an
    // empty id and stay pending.
    int left = m_pendingCount;
    for (int i = int(m_entries.size()) - 1; i >= 0 && left > 0; --i) {
        LookupEntry &e = m_entries[i];
        if (e.saved)
            continue;
        --left;
        if (!e.id.isEmpty()) {
            e.saved = true;
            --m_pendingCount;
        }
    }
}

void LookupList::DiscardPending()
{
    if (m_pendingCount == 0)
        return;
    // Usually only the last entries; left-out names of an earlier save may stand further up.
    while (!m_entries.isEmpty() && !m_entries.last().saved)
        RemoveAt(int(m_entries.size()) - 1);
    if (m_pendingCount == 0)
        return;
    m_entries.removeIf([](const LookupEntry &e) { return !e.saved; });
    m_pendingCount = 0;
    rebuildIndex();
}

void LookupList::clear()
{
    m_pendingCount = 0;
    m_entries.clear();
    m_firstByName.clear();
    m_firstById.clear();
}

QString LookupList::idOfName(const QString &name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? QString() : m_entries[i].id;
}

QString LookupList::nameOfId(const QString &id) const
{
    const int i = m_firstById.value(id, -1);
    return i < 0 ? QString() : m_entries[i].name;
}

QStringList LookupList::names() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const LookupEntry &e : m_entries)
        out << e.name;
    return out;
}

int LookupList::pendingCount() const
{
    return m_pendingCount;
}

namespace {

// The rows of the lists of `kinds`, list by list in the order of `kinds`: goods in pinyin order, the
// other kinds in the order they were created (ids are numbered as the records are made).
QString listRowsSql(const QList<int> &kinds)
{
    QStringList codes;
    QString listOrder = QStringLiteral("case billtype");
    for (int i = 0; i < kinds.size(); ++i) {
        codes << QString::number(kinds[i]);
        // The case expression turns each kind into its position in `kinds`. For {1005, 1001} it
        // reads "case billtype when 1005 then 0 when 1001 then 1 end", so rows come out grouped
        // list by list.
        listOrder += QStringLiteral(" when %1 then %2").arg(kinds[i]).arg(i);
    }
    listOrder += QStringLiteral(" end");
    // Only goods rows get a pinyin sort key. The expression is null for the other kinds, so their
    // rows tie on it and fall through to id order.
    return QStringLiteral("select billtype,id,name from t_basedata where billtype in (") + codes.join(QLatin1Char(','))
           + QStringLiteral(") order by ") + listOrder + QLatin1Char(',')
           + Dialect::pinyinOrder(QStringLiteral("(case when billtype=1005 then name end)")) + QStringLiteral(",id");
}

} // namespace

bool LookupList::ensureBuiltInRow(Database &db)
{
    // Only lists built with an ensured id can insert, and only when no entry of the ensured name
    // was loaded.
    if (m_ensuredId.isEmpty() || IndexOfName(m_ensuredName) >= 0)
        return false;
    // Two clients opening a new account set at once both get here: the unique name keeps one row.
    Query ins(db, QStringLiteral("insert into t_basedata(billtype,id,name) values(:billtype,:id,:name) "
                                 "on conflict(billtype,name) do nothing"));
    // Returns true even when the conflict clause inserted nothing because another client wrote the
    // row first. Either way the caller reloads and picks the row up.
    ins.bind(QStringLiteral("billtype"), m_billtype)
        .bind(QStringLiteral("id"), m_ensuredId)
        .bind(QStringLiteral("name"), m_ensuredName)
        .exec();
    return true;
}

void LookupList::load(Database &db)
{
    clear();
    readRows(db, {this});
    // The built-in row takes its place in the list's order.
    if (ensureBuiltInRow(db)) {
        clear();
        readRows(db, {this});
    }
}

void LookupList::readRows(Database &db, const QList<LookupList *> &lists)
{
    QList<int> kinds;
    for (const LookupList *l : lists)
        kinds << l->billtype();
    RowCursor rows(db, listRowsSql(kinds));
    int current = 0;
    while (rows.next()) {
        const int billtype = int(rows.integer(0));
        // `current` only moves forward. It relies on the statement returning rows grouped in the
        // order of `lists`, and a kind met after its list has been passed throws.
        while (current < lists.size() && lists[current]->billtype() != billtype)
            ++current;
        if (current == lists.size())
            throw DbError(QStringLiteral("the lists' rows came out of order (kind %1)").arg(billtype));
        lists[current]->Add(QString::fromUtf8(rows.utf8(1)), QString::fromUtf8(rows.utf8(2)), true);
    }
    // Goods whose catalogue entry is disabled stay in the list (documents show them) but are not offered.
    for (LookupList *l : lists) {
        if (l->billtype() == 1005)
            l->loadHidden(db);
    }
}

// Only the income and expense type lists get an ensured id and name, so only they can write a
// built-in row on load.
LookupLists::LookupLists()
    : goods(1005, QStringLiteral("商品信息"), QStringLiteral("GB")),
      suppliers(1001, QStringLiteral("供货单位"), QStringLiteral("SB")),
      customers(1004, QStringLiteral("购货单位"), QStringLiteral("CB")),
      units(1006, QStringLiteral("计量单位"), QStringLiteral("UB")),
      warehouses(1007, QStringLiteral("货位信息"), QStringLiteral("TB")),
      handlers(1008, QStringLiteral("经手人"), QStringLiteral("HB")),
      incomeTypes(1009, QStringLiteral("收入类型"), QStringLiteral("IT"), QStringLiteral("IT01"), QStringLiteral("收入货款")),
      expenseTypes(1010, QStringLiteral("支出类型"), QStringLiteral("OT"), QStringLiteral("OT01"), QStringLiteral("支付货款")),
      categories(1013, QStringLiteral("商品类别"), QStringLiteral("TY")),
      adjustReasons(1014, QStringLiteral("调整原因"), QStringLiteral("AR"))
{}

QList<LookupList *> LookupLists::all()
{
    return {&goods, &suppliers, &customers, &units, &warehouses, &handlers, &incomeTypes, &expenseTypes, &categories, &adjustReasons};
}

// Returns the first list of that kind in all() order, or nullptr when no list has the kind.
LookupList *LookupLists::byBilltype(int billtype)
{
    for (LookupList *l : all()) {
        if (l->billtype() == billtype)
            return l;
    }
    return nullptr;
}

void LookupLists::LoadLookupLists(Database &db, const std::function<void(int)> &progress)
{
    FreeLookupLists();
    const QList<LookupList *> lists = all();
    LookupList::readRows(db, lists);
    // Entering an account set writes only when a built-in row is missing (a new account set).
    for (LookupList *l : lists) {
        // A list that gained its built-in row is cleared and read again on its own, so the other
        // lists are not reread.
        if (l->ensureBuiltInRow(db)) {
            l->clear();
            LookupList::readRows(db, {l});
        }
    }
    m_loaded = true;
    // Progress is reported only after every list is complete, once per list index in load order.
    if (progress) {
        for (int i = 0; i < lists.size(); ++i)
            progress(i);
    }
}

void LookupLists::FreeLookupLists()
{
    for (LookupList *l : all())
        l->clear();
    m_loaded = false;
}

} // namespace velmora
