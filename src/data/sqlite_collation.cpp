#include "data/sqlite_collation.h"

#include "data/pinyin.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace velmora {

namespace {

int comparePinyin(void *, int lenA, const void *a, int lenB, const void *b)
{
    return pinyin::compareUtf8(static_cast<const char *>(a), lenA, static_cast<const char *>(b), lenB);
}

} // namespace

void installSqliteCollations(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.data());
    if (h)
        sqlite3_create_collation(h, "pinyin", SQLITE_UTF8, nullptr, &comparePinyin);
}

} // namespace velmora
