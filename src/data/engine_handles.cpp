/*
 * Reaches under the Qt SQL drivers to the native sqlite3 and libpq connections, and turns libpq
 * failures into DbError. driverHandle returns the driver's handle only when its type name matches
 * one of the given names; otherwise it returns nullptr. postgresExec sends a whole statement text
 * through PQexec and throws what postgresError builds from the failed result.
 */
#include "data/engine_handles.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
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
        // The QVariant holds the pointer itself, so data() points at a Handle*, which is
        // dereferenced to get the connection.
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

DbError postgresError(pg_conn *connection, const pg_result *result, const QString &sql)
{
    // Without a result there is only the connection's message and no SQLSTATE, so the error's code
    // is empty and isTransient() is false.
    if (!result)
        return DbError(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), sql, QString());
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    QString full = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    if (full.isEmpty())
        full = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    QString message = primary ? QString::fromUtf8(primary).trimmed() : full;
    // Only the first line reaches the user; the full text stays in details for logs.
    if (const qsizetype nl = message.indexOf(QLatin1Char('\n')); nl > 0)
        message = message.left(nl).trimmed();
    // Applies when the primary field was missing and the full libpq text, prefixed with "ERROR:",
    // was used instead.
    if (message.startsWith(QLatin1String("ERROR:")))
        message = message.mid(6).trimmed();
    return DbError(message, sql, QString::fromLatin1(state ? state : ""), full);
}

void postgresExec(pg_conn *connection, const QString &sql)
{
    if (PQtransactionStatus(connection) == PQTRANS_ACTIVE) {
        // Rows still pending from a statement read row by row would make PQexec fail, so the
        // leftover results are drained and freed first.
        while (PGresult *left = PQgetResult(connection))
            PQclear(left);
    }
    PGresult *result = PQexec(connection, sql.toUtf8().constData());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // A blank statement text (PGRES_EMPTY_QUERY) counts as success.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY) {
        PQclear(result);
        return;
    }
    const DbError e = postgresError(connection, result, sql);
    PQclear(result);
    throw e;
}

} // namespace velmora
