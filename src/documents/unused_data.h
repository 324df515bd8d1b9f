#pragma once

#include "documents/goods_categories.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// Clearing master data that nothing uses. A record counts as used while any stored row refers to it:
// document lines (goods, unit, both warehouses of a transfer), document heads and balance rows
// (partners), balance types (income and expense types by name), and stock on hand (goods and
// warehouses with a T_Stock quantity other than 0). Stock rows of quantity 0 go with their record.

enum class UnusedKind { Goods, Partners, Types, Warehouses, Units };

namespace unused_text {
inline QString confirm()
{
    return QStringLiteral("是否真的清除？清除后数据无法恢复，请慎重！！");
}
inline QString cleared()
{
    return QStringLiteral("数据清除成功!");
}
inline QString restart()
{
    return QStringLiteral("清除数据,必须关闭程序重新打开!");
}
} // namespace unused_text

// 查询: the records of the kind that nothing uses, in the database's order. For goods, the lines of
// documents that no longer exist are removed first.
QList<MasterRecord> FindUnusedData(Session &s, UnusedKind kind);

// 清除: deletes the records with these ids, in one transaction. Each deletion names the kind and
// tests again that the record is unused, so a record of another kind, or one a document has come to
// use since the list was made, stays. Returns how many records were deleted; throws DbError after a
// rollback.
int ClearSelectedData(Session &s, UnusedKind kind, const QStringList &ids);

} // namespace velmora
