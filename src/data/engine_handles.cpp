#include "data/engine_handles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <initializer_list>

namespace velmora {

namespace {

// The driver's handle when it is of that type (Qt names a type by its typedef or by the struct behind it).
template <typename Handle>
Handle *driverHandle(const QSqlDatabase &db, std::initializer_list<const char *> typeNames)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid())
        return nullptr;
    for (const char *name : typeNames) {
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<Handle *const *>(handle.data());
    }
    return nullptr;
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return driverHandle<sqlite3>(db, {"sqlite3*"});
}

pg_conn *postgresHandle(const QSqlDatabase &db)
{
    return driverHandle<pg_conn>(db, {"PGconn*", "pg_conn*"});
}

} // namespace velmora
