/*
 * Reads the rows of one SQL statement through one of three sources picked when the cursor is
 * built. On SQLite it steps a prepared statement, fetching each row only when asked. On PostgreSQL
 * it takes libpq's whole result at construction, with any deferred commands sent ahead in the same
 * text. Any other case goes through the Query driver. Every accessor forwards to the source and
 * reads the current row, so call next() and get true before reading values; failures throw
 * DbError.
 */
#include "data/row_cursor.h"

#include "data/database.h"
#include "data/engine_handles.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace velmora {

// One way of reading the rows: straight from SQLite, straight from libpq, or through the driver.
class RowCursor::Source
{
public:
    virtual ~Source() = default;
    virtual int columnCount() const = 0;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual double number(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QByteArrayView utf8(int column) const = 0;
};

namespace {

class SqliteSource : public RowCursor::Source
{
public:
    SqliteSource(Database &db, sqlite3 *connection, const QString &sql) : m_db(db), m_connection(connection), m_sql(sql)
    {
        const QByteArray text = sql.toUtf8();
        // Only the first statement of the text is prepared, because no tail pointer is asked for.
        // A failure reports to the database and throws, so the cursor is never built.
        if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            fail();
    }
    ~SqliteSource() override { sqlite3_finalize(m_statement); }

    int columnCount() const override { return sqlite3_column_count(m_statement); }
    bool next() override
    {
        const int rc = sqlite3_step(m_statement);
        // Any code other than a row or done, such as a busy or I/O error, throws rather than
        // ending the loop. A failure part way through is therefore never mistaken for the last
        // row.
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    double number(int column) const override { return sqlite3_column_double(m_statement, column); }
    qint64 integer(int column) const override { return sqlite3_column_int64(m_statement, column); }
    QByteArrayView utf8(int column) const override
    {
        // The text is fetched before its byte count, the order SQLite needs for the count to match
        // that text. The view borrows SQLite's buffer, which stays valid only until the next step,
        // so copy it before calling next().
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
    }

private:
    [[noreturn]] void fail()
    {
        // The error carries the connection's message, the statement text and the extended result
        // code as a decimal string. The database is told of it before it is thrown.
        const DbError e(QString::fromUtf8(sqlite3_errmsg(m_connection)), m_sql, QString::number(sqlite3_extended_errcode(m_connection)));
        m_db.noticeFailure(e);
        throw e;
    }

    Database &m_db;
    sqlite3 *m_connection;
    QString m_sql;
    sqlite3_stmt *m_statement = nullptr;
};

// libpq's result of the whole statement, read in place: the values are the server's texts, numbers
// parsed as they are asked for.
class PostgresSource : public RowCursor::Source
{
public:
    // `before`: transaction commands without results sent ahead in the same text (one round trip).
    PostgresSource(PGconn *connection, const QString &sql, const QStringList &before = {})
    {
        QString text = sql;
        // With before {"begin"} and sql "select 1" the text becomes "begin;\nselect 1". PQexec
        // returns only the last command's result, so the status check below judges the select.
        if (!before.isEmpty())
            text = before.join(QStringLiteral(";\n")) + QStringLiteral(";\n") + sql;
        m_result = PQexec(connection, text.toUtf8().constData());
        // A null result means no result object could be had at all, so the message comes from the
        // connection instead.
        if (!m_result)
            throw DbError(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), sql);
        // Any status other than rows fails, including a statement that returns none. The result is
        // cleared here because a constructor that throws never runs the destructor.
        if (PQresultStatus(m_result) != PGRES_TUPLES_OK) {
            const char *state = PQresultErrorField(m_result, PG_DIAG_SQLSTATE);
            const char *message = PQresultErrorField(m_result, PG_DIAG_MESSAGE_PRIMARY);
            const DbError e(QString::fromUtf8(message ? message : PQresultErrorMessage(m_result)).trimmed(), sql,
                            QString::fromLatin1(state ? state : ""), QString::fromUtf8(PQresultErrorMessage(m_result)).trimmed());
            PQclear(m_result);
            throw e;
        }
        m_rows = PQntuples(m_result);
    }
    ~PostgresSource() override { PQclear(m_result); }

    int columnCount() const override { return PQnfields(m_result); }
    // m_row starts at -1, so the first call moves to row 0. With 2 rows next() gives true, true,
    // then false.
    bool next() override { return ++m_row < m_rows; }
    bool isNull(int column) const override { return PQgetisnull(m_result, m_row, column); }
    double number(int column) const override { return parsed<double>(column); }
    qint64 integer(int column) const override { return parsed<qint64>(column); }
    QByteArrayView utf8(int column) const override
    {
        return QByteArrayView(PQgetvalue(m_result, m_row, column), PQgetlength(m_result, m_row, column));
    }

private:
    // The server's text of a value read as a number; NULL (an empty text) reads 0.
    template <typename Number>
    Number parsed(int column) const
    {
        const QByteArrayView text = utf8(column);
        Number value = 0;
        // When parsing fails, from_chars leaves value as it is, so an empty text reads 0. An
        // integer parse stops at the first non-digit: "1.5" read by integer() gives 1.
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    }

    PGresult *m_result = nullptr;
    int m_rows = 0;
    int m_row = -1;
};

// A driver whose own handle is not known here.
class QuerySource : public RowCursor::Source
{
public:
    QuerySource(Database &db, const QString &sql) : m_query(db)
    {
        m_query.setForwardOnly(true);
        m_query.prepare(sql);
        m_query.exec();
    }
    int columnCount() const override { return const_cast<Query &>(m_query).raw().record().count(); }
    bool next() override { return m_query.next(); }
    bool isNull(int column) const override { return m_query.value(column).isNull(); }
    double number(int column) const override { return m_query.value(column).toDouble(); }
    qint64 integer(int column) const override { return m_query.value(column).toLongLong(); }
    QByteArrayView utf8(int column) const override
    {
        // The bytes are kept in m_text so the returned view outlives the temporary string. The
        // view lasts only until the next utf8() call.
        m_text = m_query.value(column).toString().toUtf8();
        return m_text;
    }

private:
    Query m_query;
    mutable QByteArray m_text; // the last text handed out
};

} // namespace

RowCursor::RowCursor(Database &db, const QString &sql)
{
    // Reconnection comes first so that the handle read below belongs to the live connection.
    db.reconnectIfLost();
    if (db.engine() == Engine::Sqlite) {
        // A null SQLite handle falls through to the driver source at the end.
        if (sqlite3 *connection = sqliteHandle(db.handle())) {
            db.countWork(1, 0);
            m_source = std::make_unique<SqliteSource>(db, connection, sql);
            return;
        }
    } else if (PGconn *connection = postgresHandle(db.handle())) {
        // One connection carries one statement at a time: another statement would make the driver (and
        // libpq) drop the rows of one still being read, which would then end early without an error.
        if (PQtransactionStatus(connection) == PQTRANS_ACTIVE)
            throw DbError(QStringLiteral("another statement's rows are still being read on this connection"), sql);
        db.countWork(1, 1);
        try {
            // The commands the database holds deferred travel in the same text as the statement. A
            // failure in either is rethrown as db.explained rewrites it.
            m_source = std::make_unique<PostgresSource>(connection, sql, db.takeDeferred());
        } catch (const DbError &e) {
            throw db.explained(e);
        }
        return;
    }
    // Reached for any other engine, or when the engine's own handle is not available.
    m_source = std::make_unique<QuerySource>(db, sql);
}

RowCursor::~RowCursor() = default;

int RowCursor::columnCount() const
{
    return m_source->columnCount();
}

bool RowCursor::next()
{
    return m_source->next();
}

bool RowCursor::isNull(int column) const
{
    return m_source->isNull(column);
}

double RowCursor::number(int column) const
{
    return m_source->number(column);
}

qint64 RowCursor::integer(int column) const
{
    return m_source->integer(column);
}

QByteArrayView RowCursor::utf8(int column) const
{
    return m_source->utf8(column);
}

} // namespace velmora
