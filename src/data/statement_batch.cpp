/*
 * Collects SQL statements with named parameters, runs them as one batch and keeps each statement's
 * rows as text. On PostgreSQL, run sends the deferred transaction commands and then every
 * statement through libpq's pipeline. Each statement is rewritten to $n form by
 * positionalParameters, and its values are converted by serverText. All answers are read after a
 * single sync. On SQLite, or without a libpq handle, each statement runs through a cached Query
 * instead. The first PostgreSQL failure is kept and thrown only after the answers are read and
 * pipeline mode is left.
 */
#include "data/statement_batch.h"

#include "data/database.h"
#include "data/engine_handles.h"

#include <QDate>
#include <QLocale>
#include <libpq-fe.h>
#include <optional>
#include <vector>

namespace velmora {

namespace {

// A parameter name starts with a letter or underscore and continues with letters, digits or
// underscores, so ":1" is copied unchanged.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A bound value as the text the server reads, as Query::bind would pass it; nullopt for NULL.
std::optional<QByteArray> serverText(const QVariant &value)
{
    // An invalid variant, or a null one of any type but text, becomes SQL NULL. A null QString
    // goes on and is sent as an empty text.
    if (!value.isValid() || (value.isNull() && value.typeId() != QMetaType::QString))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString().toUtf8(); // a null text is bound as an empty one
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool: return value.toBool() ? QByteArray("true") : QByteArray("false");
    default: return value.toString().toUtf8();
    }
}

} // namespace

// Scans once, copying the text through and replacing each :name with $k, where k is the name's
// first position in found. For example, "a=:x and b=:y or c=:x" becomes "a=$1 and b=$2 or c=$1"
// with names x, y.
QString positionalParameters(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    QStringList found;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted text or name, with its doubled quotes, as it stands.
            qsizetype j = i + 1;
            // An unterminated quote runs to the end of the text: j stops at n, mid copies the
            // rest, and i passes n.
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            // A line comment is copied up to its newline but not including it, so a :name inside
            // it is not replaced.
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            out += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isNamePart(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            qsizetype k = found.indexOf(name);
            if (k < 0) {
                found << name;
                k = found.size() - 1;
            }
            out += QLatin1Char('$') + QString::number(k + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    if (names)
        *names = found;
    return out;
}

StatementBatch::StatementBatch(Database &db) : m_db(db) {}

int StatementBatch::append(const QString &sql, const QVariantMap &params)
{
    m_statements.append({sql, params, {}});
    return int(m_statements.size()) - 1;
}

const QList<QStringList> &StatementBatch::rows(int position) const
{
    return m_statements.at(position).rows;
}

QString StatementBatch::firstValue(int position) const
{
    const QList<QStringList> &r = rows(position);
    // Returns a null QString both when no row came back and when the first value was NULL, so the
    // two cases look the same.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

void StatementBatch::run()
{
    // An empty batch returns before reconnecting, so waiting transaction commands stay deferred.
    if (m_statements.isEmpty())
        return;
    m_db.reconnectIfLost();
    if (m_db.engine() == Engine::Postgres && postgresHandle(m_db.handle())) {
        try {
            runOnPostgres();
        } catch (const DbError &e) {
            throw m_db.explained(e);
        }
    } else {
        runOnSqlite();
    }
}

void StatementBatch::runOnSqlite()
{
    for (Statement &st : m_statements) {
        Query q(m_db, st.sql, Query::Cached);
        // An invalid QVariant binds NULL. Every other value, null or not, goes to Query::bind as
        // given.
        for (auto it = st.params.cbegin(); it != st.params.cend(); ++it) {
            if (!it.value().isValid())
                q.bindNull(it.key());
            else
                q.bind(it.key(), it.value());
        }
        q.exec();
        const int columns = q.columnCount();
        while (q.next()) {
            QStringList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                const QVariant v = q.value(c);
                row << (v.isNull() ? QString() : v.toString());
            }
            st.rows << row;
        }
    }
}

void StatementBatch::runOnPostgres()
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("the database is not open"), m_statements.first().sql);
    PGconn *connection = postgresHandle(m_db.handle());
    // The driver leaves the end of a statement read row by row on the connection until the next
    // statement; it drops it then, as this does.
    if (PQtransactionStatus(connection) == PQTRANS_ACTIVE) {
        while (PGresult *left = PQgetResult(connection))
            PQclear(left);
    }

    // The transaction commands waiting on the connection open the batch.
    const QStringList before = m_db.takeDeferred();
    // Deferred commands come first in sent, with statement -1. They bind no parameters, and their
    // rows are not kept.
    struct Sent
    {
        QString sql;
        int statement; // index into m_statements, -1 for a transaction command
    };
    std::vector<Sent> sent;
    for (const QString &sql : before)
        sent.push_back({sql, -1});
    for (int i = 0; i < m_statements.size(); ++i)
        sent.push_back({m_statements.at(i).sql, i});
    m_db.countWork(int(sent.size()), 1);

    if (PQenterPipelineMode(connection) != 1)
        throw DbError(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), sent.front().sql);
    auto leave = [&] {
        // Whatever is left unread is read and dropped, so the connection is usable afterwards.
        PQexitPipelineMode(connection);
    };
    for (const Sent &s : sent) {
        QStringList names;
        const QByteArray text = positionalParameters(s.sql, &names).toUtf8();
        std::vector<QByteArray> storage;
        std::vector<const char *> values;
        // Values are looked up in $ order by the names positionalParameters found. Extra entries
        // in params are ignored, and a missing name throws before this statement is sent.
        if (s.statement >= 0) {
            const QVariantMap &params = m_statements.at(s.statement).params;
            storage.reserve(names.size());
            for (const QString &name : std::as_const(names)) {
                const auto it = params.constFind(name);
                if (it == params.cend()) {
                    leave();
                    throw DbError(QStringLiteral("no value bound for :%1").arg(name), s.sql);
                }
                const std::optional<QByteArray> v = serverText(it.value());
                storage.push_back(v.value_or(QByteArray()));
                // storage was reserved for every name, so push_back never reallocates and the
                // pointers in values stay valid. A NULL gets a null pointer, which libpq reads as
                // NULL.
                values.push_back(v ? storage.back().constData() : nullptr);
            }
        }
        // Every parameter and result uses text format (null types, lengths and formats, result
        // format 0), and the server infers the types.
        if (PQsendQueryParams(connection, text.constData(), int(values.size()), nullptr, values.empty() ? nullptr : values.data(),
                              nullptr, nullptr, 0)
            != 1) {
            const DbError e(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), s.sql);
            leave();
            throw e;
        }
    }
    // One sync closes the whole pipeline. The server answers everything sent before it, and after
    // an error it skips the rest up to the sync.
    if (PQpipelineSync(connection) != 1) {
        const DbError e(QString::fromUtf8(PQerrorMessage(connection)).trimmed(), sent.front().sql);
        leave();
        throw e;
    }

    // The answers, in order: each statement's result followed by a null; the sync's result last.
    std::optional<DbError> failure;
    size_t current = 0;
    bool synced = false;
    while (!synced) {
        // A null result ends one entry's answers, so current advances to the next entry of sent.
        // The sync's result ends the loop.
        PGresult *result = PQgetResult(connection);
        if (!result) {
            // A broken connection also yields null. The loop then stops with an error for the
            // entry being read, or the last one.
            if (PQstatus(connection) == CONNECTION_BAD) {
                if (!failure)
                    failure = postgresError(connection, nullptr, current < sent.size() ? sent[current].sql : sent.back().sql);
                break;
            }
            ++current;
            continue;
        }
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_SYNC) {
            synced = true;
        } else if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR || status == PGRES_BAD_RESPONSE) {
            // Only the first error is kept. Statements skipped after it come back aborted, fall
            // through and are only cleared.
            if (!failure)
                failure = postgresError(connection, result, current < sent.size() ? sent[current].sql : QString());
        } else if (status == PGRES_TUPLES_OK && current < sent.size() && sent[current].statement >= 0) {
            QList<QStringList> &rows = m_statements[sent[current].statement].rows;
            const int columns = PQnfields(result);
            for (int r = 0; r < PQntuples(result); ++r) {
                QStringList row;
                row.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    row << (PQgetisnull(result, r, c) ? QString() : QString::fromUtf8(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
                rows << row;
            }
        }
        PQclear(result);
    }
    // Pipeline mode is left before any failure is thrown, so the connection returns to ordinary
    // mode on both paths.
    leave();
    if (failure)
        throw *failure;
}

} // namespace velmora
