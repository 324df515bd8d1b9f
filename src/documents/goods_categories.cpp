/*
 * Reads and writes the category of goods rows in t_basedata (billtype 1005), turning category
 * names into ids through the session's category lookup list. ListGoodsOfCategory builds one
 * select, either for a single category or for goods with no type. noteCategoryName queues an
 * unknown name as a pending entry of that list. AssignCategory saves the pending entries and the
 * goods' new type in one transaction, and marks the entries saved only after the commit. A new
 * target name must already be pending when AssignCategory runs, or the name lookup inside the
 * transaction refuses it.
 */
#include "documents/goods_categories.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "data/lookup_lists.h"

namespace velmora {

QList<MasterRecord> ListGoodsOfCategory(Session &s, const QString &category)
{
    QString sql = QStringLiteral("select id,name from t_basedata where billtype=1005");
    QString typeId;
    // With no name, a NULL type and an empty type both count as "no category".
    if (category.isEmpty()) {
        sql += QStringLiteral(" and (type is null or type='')");
    } else {
        LookupList &categories = s.lists().categories;
        const int i = categories.IndexOfName(category);
        // A listed name whose id is empty is refused as well, so a non-empty name never binds an
        // empty type.
        if (i < 0 || categories.Items(i).id.isEmpty())
            throw UserError(QStringLiteral("商品类别“%1”不存在！").arg(category));
        typeId = categories.Items(i).id;
        sql += QStringLiteral(" and type=:type");
    }
    Query q(s.AdoConn, sql);
    // Only the category branch adds the :type placeholder, so the value is bound only then.
    if (!typeId.isEmpty())
        q.bind(QStringLiteral("type"), typeId);
    q.exec();
    QList<MasterRecord> out;
    while (q.next())
        out.append({q.text(QStringLiteral("id")), q.text(QStringLiteral("name"))});
    return out;
}

void noteCategoryName(Session &s, const QString &category)
{
    LookupList &categories = s.lists().categories;
    if (!category.isEmpty() && categories.IndexOfName(category) < 0)
        categories.AddPending(category);
}

CategoryResult AssignCategory(Session &s, const QStringList &goodsIds, const QString &category)
{
    CategoryResult r;
    // Only the first id is tested here; later empty ids are skipped in the update loop.
    if (goodsIds.isEmpty() || goodsIds.first().isEmpty()) {
        r.message = category_text::nothingMoved();
        return r;
    }
    // The name is checked before the transaction opens, so a refused name writes nothing, not even
    // pending categories.
    if (const QString bad = unstorableCharacter(category); !bad.isEmpty()) {
        r.message = category_text::failed();
        r.detail = QStringLiteral("商品类别名称含有不能保存的字符 %1").arg(bad);
        return r;
    }
    LookupList &categories = s.lists().categories;
    try {
        Transaction t(s.AdoConn);
        // Pending names are saved first because the lookup below needs their ids. Doing it in the
        // same transaction makes the new category rows and the goods updates commit together.
        categories.SavePending(s.AdoConn);
        QString typeId;
        // An empty category leaves typeId empty, so every listed goods gets an empty type, which
        // takes it out of its category.
        if (!category.isEmpty()) {
            const int i = categories.IndexOfName(category);
            if (i < 0)
                throw UserError(QStringLiteral("商品类别“%1”不在商品类别列表中").arg(category));
            typeId = categories.Items(i).id;
        }
        // One statement is rebound and run once per id.
        Query q(s.AdoConn, QStringLiteral("update T_basedata set type=:type where billtype=:billtype and id=:id"));
        for (const QString &id : goodsIds) {
            if (id.isEmpty())
                continue;
            q.bind(QStringLiteral("type"), typeId).bind(QStringLiteral("billtype"), 1005).bind(QStringLiteral("id"), id).exec();
        }
        t.commit();
    } catch (const UserError &e) {
        r.message = category_text::failed();
        r.detail = e.message();
        return r;
    } catch (const DbError &e) {
        r.message = category_text::failed();
        r.detail = e.message();
        return r;
    }
    // This is reached only after the commit. On the catch paths the names stay pending, so a later
    // retry saves them again.
    categories.MarkPendingSaved();
    r.ok = true;
    r.message = category_text::saved();
    return r;
}

} // namespace velmora
