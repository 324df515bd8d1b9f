#include "data/row_cursor.h"

#include "data/database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <sqlite3.h>

namespace velmora {

struct RowCursor::SqliteStatement
{
    sqlite3 *connection = nullptr;
    sqlite3_stmt *statement = nullptr;
    ~SqliteStatement() { sqlite3_finalize(statement); }
};

namespace {

sqlite3 *sqliteConnection(Database &db)
{
    const QVariant handle = db.handle().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

RowCursor::RowCursor(Database &db, const QString &sql) : m_db(db), m_sql(sql)
{
    sqlite3 *connection = db.engine() == Engine::Sqlite ? sqliteConnection(db) : nullptr;
    if (!connection) {
        m_query = std::make_unique<Query>(db);
        m_query->setForwardOnly(true);
        m_query->prepare(sql);
        m_query->exec();
        return;
    }
    m_sqlite = std::make_unique<SqliteStatement>();
    m_sqlite->connection = connection;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_sqlite->statement, nullptr) != SQLITE_OK) {
        const DbError e(QString::fromUtf8(sqlite3_errmsg(connection)), sql, QString::number(sqlite3_extended_errcode(connection)));
        db.noticeFailure(e);
        throw e;
    }
}

RowCursor::~RowCursor() = default;

int RowCursor::columnCount() const
{
    return m_sqlite ? sqlite3_column_count(m_sqlite->statement) : m_query->raw().record().count();
}

bool RowCursor::next()
{
    if (!m_sqlite)
        return m_query->next();
    const int rc = sqlite3_step(m_sqlite->statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const DbError e(QString::fromUtf8(sqlite3_errmsg(m_sqlite->connection)), m_sql,
                    QString::number(sqlite3_extended_errcode(m_sqlite->connection)));
    m_db.noticeFailure(e);
    throw e;
}

bool RowCursor::isNull(int column) const
{
    if (m_sqlite)
        return sqlite3_column_type(m_sqlite->statement, column) == SQLITE_NULL;
    return m_query->value(column).isNull();
}

double RowCursor::number(int column) const
{
    if (m_sqlite)
        return sqlite3_column_double(m_sqlite->statement, column);
    return m_query->value(column).toDouble();
}

qint64 RowCursor::integer(int column) const
{
    if (m_sqlite)
        return sqlite3_column_int64(m_sqlite->statement, column);
    return m_query->value(column).toLongLong();
}

QByteArrayView RowCursor::utf8(int column) const
{
    if (m_sqlite) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_sqlite->statement, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_sqlite->statement, column));
    }
    m_text = m_query->value(column).toString().toUtf8();
    return m_text;
}

} // namespace velmora
