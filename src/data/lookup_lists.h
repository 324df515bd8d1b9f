#pragma once

#include "data/pinyin.h"

#include <QHash>
#include <functional>
#include <QList>
#include <QSet>
#include <QString>

namespace velmora {

class Database;

struct LookupEntry
{
    QString id;   // empty for a pending entry until SavePending numbers it
    QString name; // exactly as stored
    bool saved = false;
    pinyin::SearchKeys keys; // computed once, when the entry is added
    bool hidden = false;     // a goods marked 停用: kept for history, not offered by search
};

// One kind of master data held in memory: the entries as loaded, plus names typed into forms that are
// pending until the form's save writes them. Name look-ups use a hash (first match in list order).
class LookupList
{
public:
    LookupList(int billtype, QString numberingName, QString prefix, QString ensuredId = {}, QString ensuredName = {});

    int billtype() const { return m_billtype; }
    QString numberingName() const { return m_numberingName; }
    QString prefix() const { return m_prefix; }

    LookupEntry &Add(const QString &id, const QString &name, bool saved);
    LookupEntry &AddPending(const QString &name);
    int IndexOfName(const QString &name) const;
    // What a pick list offers for typed text: the indexes of the matching entries in list order, at
    // most limit of them (all when limit <= 0). Empty text matches every entry.
    // Hidden entries are left out.
    QList<int> search(const QString &typed, int limit) const;
    // Hides or shows the entry of a name in search (the goods catalogue's 停用).
    void setHidden(const QString &name, bool hidden);
    int Count() const { return int(m_entries.size()); }
    const LookupEntry &Items(int index) const { return m_entries.at(index); }
    void RemoveAt(int index);
    // Writes pending names as T_BaseData rows, newest first. With `referenced`, only the pending names
    // in it are written (those the saved document uses); the others stay pending without an id, so
    // the open form still offers them, and are never written unless a later save uses them.
    void SavePending(Database &db, const QSet<QString> *referenced = nullptr);
    // The entries SavePending wrote become saved.
    void MarkPendingSaved();
    // Removes every pending entry (when the form that typed them closes).
    void DiscardPending();
    void clear();

    // Id of the first entry with the name, empty when none.
    QString idOfName(const QString &name) const;
    // Name of the first entry with the id, empty when none.
    QString nameOfId(const QString &id) const;
    QStringList names() const;
    int pendingCount() const;

    // Loads the kind's rows, after ensuring the built-in row for the two type lists.
    void load(Database &db);

    // The kind's built-in row (the two type lists), inserted when the list holds no entry of its name.
    // Returns true when it was missing.
    bool ensureBuiltInRow(Database &db);
    // Appends the rows of every list of `lists` (ordered by kind as given), read with one statement.
    static void readRows(Database &db, const QList<LookupList *> &lists);

private:
    void rebuildIndex();
    // Marks the goods the catalogue keeps as 停用.
    void loadHidden(Database &db);

    int m_billtype;
    QString m_numberingName;
    QString m_prefix;
    QString m_ensuredId;
    QString m_ensuredName;
    QList<LookupEntry> m_entries;
    QHash<QString, int> m_firstByName;
    QHash<QString, int> m_firstById;
    int m_pendingCount = 0; // entries not saved, wherever they stand in the list
};

// The lists of an opened account set.
class LookupLists
{
public:
    LookupLists();

    LookupList goods;         // TGoodsList, 1005
    LookupList suppliers;     // TSuppList, 1001
    LookupList customers;     // TCustList, 1004
    LookupList units;         // TUnitList, 1006
    LookupList warehouses;    // TStockList, 1007
    LookupList handlers;      // TMakerList, 1008
    LookupList incomeTypes;   // TInComeList, 1009
    LookupList expenseTypes;  // TPayOutList, 1010
    LookupList categories;    // TGoodsSetList, 1013
    LookupList adjustReasons; // the reasons of stock adjustments (报损, 报溢 …), 1014

    // In load order: goods, suppliers, customers, units, warehouses, handlers, income types,
    // expense types, goods categories, adjustment reasons.
    QList<LookupList *> all();
    LookupList *byBilltype(int billtype);
    bool loaded() const { return m_loaded; }

    // Loads the lists with one statement; progress(i) is called once list i (0..9) is complete.
    // Writes only the two type lists' built-in rows, and only where they are missing.
    void LoadLookupLists(Database &db, const std::function<void(int)> &progress = {});
    void FreeLookupLists();

private:
    bool m_loaded = false;
};

} // namespace velmora
