#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// A master-data record as the category and clearing windows list it.
struct MasterRecord
{
    QString id;
    QString name;
};

namespace category_text {
inline QString nothingMoved()
{
    return QStringLiteral("请把左边网格数据向右边网格转移！");
}
inline QString saved()
{
    return QStringLiteral("数据更新成功！");
}
inline QString failed()
{
    return QStringLiteral("数据更新失败！");
}
} // namespace category_text

// The goods of a category (by name), or with an empty name the goods without a category. A name that is
// no category is refused with UserError rather than listing anything.
QList<MasterRecord> ListGoodsOfCategory(Session &s, const QString &category);

// Leaving the target box: a new category name becomes a pending entry of the category list.
void noteCategoryName(Session &s, const QString &category);

struct CategoryResult
{
    bool ok = false;
    QString message;
    QString detail;
};

// AssignCategory: in one transaction, saves the pending categories and puts every goods id into the
// category (an empty name takes them out of every category). On failure nothing is written and new
// categories stay pending.
CategoryResult AssignCategory(Session &s, const QStringList &goodsIds, const QString &category);

} // namespace velmora
