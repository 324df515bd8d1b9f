/*
 * Registers a SQLite collation named pinyin whose comparisons are done by pinyin::compareUtf8 on
 * the raw UTF-8 bytes.
 */
#include "data/sqlite_collation.h"

#include "data/engine_handles.h"
#include "data/pinyin.h"

#include <QSqlDatabase>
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
    // Nothing is registered when no SQLite handle comes from the connection.
    if (sqlite3 *h = sqliteHandle(db))
        sqlite3_create_collation(h, "pinyin", SQLITE_UTF8, nullptr, &comparePinyin);
}

} // namespace velmora
