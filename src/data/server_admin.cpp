/*
 * Runs server-level administration of PostgreSQL account-set databases. Every function opens its
 * own short-lived connection to the maintenance database "postgres", built from the caller's
 * server settings, so it is not connected to the account set it checks, creates, drops or renames.
 * Database names cannot be bound as parameters, so they are quoted as identifiers and placed into
 * the statement text.
 */
#include "data/server_admin.h"

namespace velmora {

namespace {

ConnectionSettings maintenance(const ConnectionSettings &server)
{
    ConnectionSettings s = server;
    s.engine = Engine::Postgres;
    s.database = QStringLiteral("postgres");
    return s;
}

// Doubles each embedded double quote and wraps the whole name in double quotes, so a"b becomes
// "a""b" and any name stays one identifier.
QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

} // namespace

bool postgresDatabaseExists(const ConnectionSettings &server, const QString &name)
{
    Database db;
    db.open(maintenance(server));
    Query q(db, QStringLiteral("select 1 from pg_database where datname=:name"));
    q.bind(QStringLiteral("name"), name).exec();
    return q.next();
}

void createPostgresDatabase(const ConnectionSettings &server, const QString &name)
{
    Database db;
    db.open(maintenance(server));
    // UTF-8 whatever the server's default; template0 so the encoding may differ from template1's.
    db.exec(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdentifier(name)));
}

void dropPostgresDatabase(const ConnectionSettings &server, const QString &name)
{
    Database db;
    db.open(maintenance(server));
    db.exec(QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdentifier(name)));
}

int postgresClientCount(const ConnectionSettings &server, const QString &name, int exceptPid)
{
    Database db;
    db.open(maintenance(server));
    // Leaves out this maintenance connection itself and the pid the caller passes. With the
    // default exceptPid of 0, only the first exclusion matters.
    Query q(db, QStringLiteral("select count(*) from pg_stat_activity where datname=:name and pid<>pg_backend_pid() and pid<>:except"));
    q.bind(QStringLiteral("name"), name).bind(QStringLiteral("except"), exceptPid).exec();
    return q.next() ? q.value(0).toInt() : 0;
}

int postgresBackendPid(Database &db)
{
    Query q(db, QStringLiteral("select pg_backend_pid()"));
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

void swapPostgresDatabase(const ConnectionSettings &server, const QString &name, const QString &replacement, const QString &retiredName)
{
    Database db;
    db.open(maintenance(server));
    // Both renames run in one transaction, so they take effect together or not at all. If the
    // second rename fails, name has not been given up.
    Transaction t(db);
    db.exec(QStringLiteral("alter database %1 rename to %2").arg(quoteIdentifier(name), quoteIdentifier(retiredName)));
    db.exec(QStringLiteral("alter database %1 rename to %2").arg(quoteIdentifier(replacement), quoteIdentifier(name)));
    t.commit();
}

} // namespace velmora
