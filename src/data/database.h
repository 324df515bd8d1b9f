#pragma once

#include "data/db_error.h"
#include "data/dialect.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace velmora {

class StatementBatch;

// Where an account set lives. SQLite: one file. PostgreSQL: a database (named by the account-set code)
// on a server; the password comes from libpq's own sources (PGPASSWORD, ~/.pgpass), never from config.ini.
struct ConnectionSettings
{
    Engine engine = Engine::Sqlite;
    QString sqliteFile;
    QString host; // host name, or a folder holding the server's Unix socket
    int port = 0; // 0: the driver's default
    QString user;
    QString database;
    // An account set's own file (not a copy, a staged file or a test's second look): the connection
    // waits at the account set's gate (data/account_gate.h) while a maintenance operation holds it.
    bool gated = false;
    QString sslMode;     // libpq's sslmode; empty: libpq's default (its environment, else prefer)
    QString sslRootCert; // the certificate authority's file for verify-ca and verify-full

    static ConnectionSettings sqlite(const QString &file);
    static ConnectionSettings postgres(const QString &hostAndPort, const QString &user, const QString &database);
};

// What a connection has asked of its engine. statements: statements run; roundTrips: exchanges with
// the server, each of which waits for the server's answer (a statement, a prepare or deallocation, a
// transaction command, a batch of statements sent together, the connection itself). SQLite runs in
// the program: it has no round trips. Statements the Qt driver runs on its own (a table name it looks
// up once per connection) are not seen here.
struct DbStats
{
    qint64 statements = 0;
    qint64 roundTrips = 0;

    DbStats operator-(const DbStats &earlier) const { return {statements - earlier.statements, roundTrips - earlier.roundTrips}; }
    bool operator==(const DbStats &) const = default;
};

// The one connection of a session (AdoConn). One transaction at a time.
class Database
{
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const ConnectionSettings &settings);
    void close();
    bool isOpen() const;

    Engine engine() const { return m_settings.engine; }
    const Dialect &dialect() const { return m_dialect; }
    const ConnectionSettings &settings() const { return m_settings; }
    QSqlDatabase handle() const;

    // Write transactions; SQLite takes the write lock at once (BEGIN IMMEDIATE) so that a transaction
    // which reads before it writes waits for another client instead of failing. On PostgreSQL each
    // takes the account set's maintenance lock shared (maintenanceLockStatement), so clearing the
    // account set, which holds it exclusively, waits for saves under way and saves wait for it. On
    // SQLite the first write transaction after opening runs the quick check first: a file damaged
    // while it was closed is found before a save is written into it. A begin inside an open
    // transaction starts a savepoint: its commit keeps the work for the outer transaction, its rollback
    // undoes only what was done since (an import saves many documents in one transaction this way, and a
    // refused document takes nothing else with it).
    // On PostgreSQL the commands that open a transaction or a savepoint, and those that release a
    // savepoint, wait and travel with the next statement instead of costing a round trip of their own
    // (a savepoint opened and released with nothing in between is never sent at all).
    void begin();
    void commit();
    void rollback();
    // Runs the batch and commits: on PostgreSQL the commit of the outermost transaction is the batch's
    // last statement, so the work and its commit cost one round trip. When the batch fails, the
    // transaction is still to be rolled back (the Transaction guard does it).
    void commitWith(StatementBatch &batch);
    bool inTransaction() const { return m_depth > 0; }
    int transactionDepth() const { return m_depth; }
    // The transaction commands still waiting to be sent (PostgreSQL), in order; they are taken by
    // whoever sends the next statement, which must send them ahead of it.
    QStringList takeDeferred();
    // Sends the waiting transaction commands now (one round trip), when there are any.
    void sendDeferred();

    // PostgreSQL: the connection to the server is gone (the server restarted, the link went down). The
    // failure that found it out is reported with connectionLostText(); the next work that has not sent
    // anything of its transaction yet opens the connection again by itself.
    bool connectionLost() const;
    static QString connectionLostText();
    // The failure as the user is to read it: a lost connection said in words, anything else as it is.
    DbError explained(const DbError &error) const;
    // Opens a lost connection again, when nothing of the open transaction has reached the server yet.
    void reconnectIfLost();

    // The counts of this connection (over every time it was opened).
    DbStats stats() const { return m_stats; }
    // Counts work done on the connection outside Query and exec (a batch, a cursor).
    void countWork(int statements, int roundTrips);

    // Runs one statement without parameters.
    void exec(const QString &sql);
    QStringList userTables() const;

    // A damaged SQLite file: once the engine has reported it (an error saying the file is malformed,
    // a failed quick check, or a mark left by an earlier run), no write transaction begins on it any
    // more: every further write could spread the damage. The mark is kept beside the file
    // ("<file>.damaged") until a quick check passes again.
    bool isDamaged() const { return !m_damage.isEmpty(); }
    QString damage() const { return m_damage; }
    void markDamaged(const QString &why);
    // SQLite's quick check of the whole file; the problems found (empty when none). Marks the file
    // damaged when there are any, and lifts an earlier mark when there are none.
    QStringList quickCheck();
    // The mark of a damaged file, beside it.
    static QString damageMarkOf(const QString &file) { return file + QStringLiteral(".damaged"); }
    // The refusal shown when a write is attempted on a damaged file.
    static QString damagedText(const QString &why);
    // Sees every engine error on the way out: the ones that mean a malformed file mark it damaged.
    void noticeFailure(const DbError &error);
    // Statements prepared once and kept for the life of the connection (Query::Cached). A statement in
    // use by a live Query is not handed out again: the caller then prepares a private one.
    QSqlQuery *acquireStatement(const QString &sql);
    void releaseStatement(QSqlQuery *statement);
    int cachedStatementCount() const { return int(m_statements.size()); }

private:
    QString damageMarkPath() const;
    struct CachedStatement
    {
        std::unique_ptr<QSqlQuery> query;
        bool inUse = false;
    };
    void dropStatements();

    struct Deferred
    {
        int level; // the transaction depth the command belongs to (a begin: the depth it opens from)
        bool opens;
        QStringList sql; // sent in this order
    };
    // Runs sql after the waiting transaction commands, in one round trip.
    void execWithDeferred(const QString &sql);

    QString m_connectionName;
    ConnectionSettings m_settings;
    Dialect m_dialect;
    int m_depth = 0;
    QList<Deferred> m_deferred;
    bool m_reconnectPending = false; // the connection was lost and opening it again failed
    DbStats m_stats;
    std::unordered_map<QString, CachedStatement> m_statements;
    bool m_opening = false; // a file that is no database at all is refused by open(), not marked
    bool m_checkedForWrites = false;
    QString m_damage;
};

// A statement with named ":name" parameters. Every engine error is thrown as DbError.
class Query
{
public:
    // Cached keeps the prepared statement on the connection for the next Query of the same text: for
    // the statements a save runs per line and per document, thousands of times in an import. On
    // PostgreSQL this also saves the prepare and deallocate round trips. Every parameter is bound anew
    // on each use.
    enum Reuse { Once, Cached };

    explicit Query(Database &db);
    Query(Database &db, const QString &sql, Reuse reuse = Once);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Query &prepare(const QString &sql);
    // Binds a value; a null QString is bound as an empty text, never as NULL.
    Query &bind(const QString &name, const QVariant &value);
    Query &bindNull(const QString &name);
    Query &setForwardOnly(bool forwardOnly);
    Query &exec();

    bool next();
    bool first();
    bool isActive() const { return m_query->isActive(); }
    int numRowsAffected() const { return m_query->numRowsAffected(); }

    // Field reads by name, without regard to case; a NULL reads as an empty text or 0.
    QVariant value(const QString &field) const;
    QVariant value(int column) const { return m_query->value(column); }
    QString text(const QString &field) const;
    double number(const QString &field) const;
    qlonglong integer(const QString &field) const;
    QDate date(const QString &field) const;
    int columnCount() const;
    QString columnName(int column) const;

    QSqlQuery &raw() { return *m_query; }

private:
    int indexOf(const QString &field) const;
    void releaseCached();
    // After next() or first() found no row: throws the engine error that ended the rows, if any.
    void throwIfFailed();
    Database &m_db;
    std::optional<QSqlQuery> m_own; // a statement of this Query alone
    QSqlQuery *m_query = nullptr;   // m_own, or a cached statement of the connection
    bool m_cached = false;
    bool m_ownPrepared = false; // m_own holds a statement prepared on the server (freed when it goes)
    QString m_sql;
};

// Scope guard: rolls back unless commit() was called, including while an exception unwinds.
class Transaction
{
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();
    // Database::commitWith: the batch and the commit together.
    void commitWith(StatementBatch &batch);

private:
    Database &m_db;
    bool m_done = false;
};

// Runs work (which opens and commits its own transaction) again when another client's transaction got
// in its way (DbError::isTransient), up to attempts times with a short random pause; the last failure,
// or any other, is thrown on. Called inside an open transaction (work then only adds a savepoint), work
// runs once and a transient failure goes up to the owner of the outermost transaction.
void retryTransient(Database &db, const std::function<void()> &work, int attempts = 6);

// The statement that takes the account set's maintenance lock on PostgreSQL (an advisory lock of the
// database): shared by every write transaction, exclusive by clearing, initialising and switching the
// costing method. forSession: held until the connection closes or unlocks (maintenanceUnlockStatement),
// otherwise until the transaction ends; tryOnly: returns true or false at once instead of waiting.
QString maintenanceLockStatement(bool exclusive, bool forSession, bool tryOnly = false);
QString maintenanceUnlockStatement();

// What a user reads when saving failed on a transient error every time.
QString transientFailureText();

// insert into <table>(<keys>) values(<bound values>)
void appendRow(Database &db, const QString &table, const QVariantMap &fields);

// A date read from either engine (QDate on PostgreSQL, "YYYY-MM-DD" text on SQLite).
QDate toDate(const QVariant &value);

} // namespace velmora
