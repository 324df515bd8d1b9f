#include "data/database.h"

#include "data/account_gate.h"
#include "data/engine_handles.h"
#include "data/sqlite_collation.h"
#include "data/statement_batch.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QThread>
#include <libpq-fe.h>

namespace velmora {

namespace {

QAtomicInt connectionCounter;

QString fullErrorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
}

// The engine's primary message: PostgreSQL follows it with DETAIL, HINT and CONTEXT lines that may
// quote SQL; those are for logs, not for the user.
QString errorText(const QSqlError &e)
{
    QString text = fullErrorText(e);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    if (nl > 0)
        text = text.left(nl).trimmed();
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    return text;
}

DbError dbError(const QSqlError &e, const QString &sql)
{
    QString text = errorText(e);
    // SQLite's result codes of a failing disk, said in words a user can act on.
    bool isNumber = false;
    const int code = e.nativeErrorCode().toInt(&isNumber);
    if (isNumber && (code & 0xff) == 13)
        text = QStringLiteral("磁盘已满，请腾出磁盘空间后重试（%1）").arg(text);
    else if (isNumber && (code & 0xff) == 10)
        text = QStringLiteral("读写磁盘出错，请检查磁盘后重试（%1）").arg(text);
    return DbError(text, sql, e.nativeErrorCode(), fullErrorText(e));
}

} // namespace

ConnectionSettings ConnectionSettings::sqlite(const QString &file)
{
    ConnectionSettings s;
    s.engine = Engine::Sqlite;
    s.sqliteFile = file;
    return s;
}

ConnectionSettings ConnectionSettings::postgres(const QString &hostAndPort, const QString &user, const QString &database)
{
    ConnectionSettings s;
    s.engine = Engine::Postgres;
    s.user = user;
    s.database = database;
    s.host = hostAndPort.trimmed();
    // "host:port"; a socket folder may carry the port the same way ("/run/pg:5433").
    const int colon = s.host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int port = s.host.mid(colon + 1).toInt(&ok);
        if (ok) {
            s.port = port;
            s.host = s.host.left(colon);
        }
    }
    return s;
}

Database::Database() : m_connectionName(QStringLiteral("velmora_%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Database::~Database()
{
    close();
}

void Database::open(const ConnectionSettings &settings)
{
    close();
    m_settings = settings;
    m_dialect = Dialect(settings.engine);
    m_damage.clear();
    m_checkedForWrites = false;
    // While a maintenance operation replaces the account file no connection opens it: the gate is held
    // shared until this connection has read the file (from then on the operation sees it as a client).
    std::unique_ptr<AccountGate> gate;
    if (settings.engine == Engine::Sqlite && settings.gated)
        gate = AccountGate::enter(settings.sqliteFile, 60000);
    // A write-ahead log left beside the file means the last program using it did not close it (a crash,
    // a pulled plug) or is still running; a damage mark means an earlier run found it malformed. Either
    // way the file is checked before it is used.
    const bool checkFirst = settings.engine == Engine::Sqlite
                            && (QFileInfo::exists(settings.sqliteFile + QStringLiteral("-wal")) || QFileInfo::exists(damageMarkPath()));
    bool opened = false;
    QString failure;
    {
        // The handle lives only in this block: close() below removes the connection, which must not be
        // in use by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(settings.engine == Engine::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
                                                    m_connectionName);
        if (settings.engine == Engine::Sqlite) {
            db.setDatabaseName(settings.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        } else {
            db.setHostName(settings.host);
            if (settings.port > 0)
                db.setPort(settings.port);
            db.setUserName(settings.user);
            db.setDatabaseName(settings.database);
            // A link that goes down is noticed: keepalives on an idle connection, and data the server
            // does not acknowledge within 30 s ends the connection (the work fails with a clear
            // message and the next work connects again) instead of waiting for the system's
            // retransmissions for a quarter of an hour.
            QStringList options{QStringLiteral("connect_timeout=60"), QStringLiteral("keepalives_idle=30"),
                                QStringLiteral("keepalives_interval=10"), QStringLiteral("keepalives_count=3"),
                                QStringLiteral("tcp_user_timeout=30000")};
            if (!settings.sslMode.isEmpty())
                options << QStringLiteral("sslmode=") + settings.sslMode;
            if (!settings.sslRootCert.isEmpty())
                options << QStringLiteral("sslrootcert=") + settings.sslRootCert;
            db.setConnectOptions(options.join(QLatin1Char(';')));
        }
        opened = db.open();
        if (!opened)
            failure = fullErrorText(db.lastError());
        else if (settings.engine == Engine::Sqlite)
            installSqliteCollations(db);
    }
    if (settings.engine == Engine::Postgres)
        countWork(0, 1);
    if (!opened) {
        close();
        throw DbError(failure);
    }
    try {
        if (settings.engine == Engine::Sqlite) {
            // Reading the catalogue proves the file is a database at all.
            m_opening = true;
            try {
                Query(*this, QStringLiteral("select count(*) from sqlite_master")).exec();
            } catch (...) {
                m_opening = false;
                throw;
            }
            m_opening = false;
            if (checkFirst) {
                quickCheck();
                m_checkedForWrites = true;
            }
            exec(QStringLiteral("pragma journal_mode=wal"));
            exec(QStringLiteral("pragma synchronous=full"));
            // The default page cache (2 MB) is far smaller than the indexes a save touches on a
            // year's books; without this, saves re-read the same index pages from the OS each time.
            exec(QStringLiteral("pragma cache_size=-65536"));
        } else {
            exec(QStringLiteral("set client_min_messages to warning"));
        }
    } catch (...) {
        close();
        throw;
    }
}

void Database::close()
{
    dropStatements();
    // A transaction whose begin is still waiting was never opened on the server.
    const bool sent = m_depth > 0 && (m_deferred.isEmpty() || !m_deferred.first().opens || m_deferred.first().level != 0);
    m_deferred.clear();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (sent)
                QSqlQuery(db).exec(QStringLiteral("rollback"));
            db.close();
        }
    }
    m_depth = 0;
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::dropStatements()
{
    // A statement still held by a live Query keeps its own copy of the handle; the others go now, before
    // the connection they belong to.
    m_statements.clear();
}

QSqlQuery *Database::acquireStatement(const QString &sql)
{
    reconnectIfLost();
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        if (!isOpen())
            throw DbError(QStringLiteral("the database is not open"), sql);
        auto q = std::make_unique<QSqlQuery>(handle());
        if (m_settings.engine == Engine::Postgres)
            countWork(0, 1);
        if (!q->prepare(sql)) {
            const DbError e = explained(dbError(q->lastError(), sql));
            noticeFailure(e);
            throw e;
        }
        it = m_statements.emplace(sql, CachedStatement{std::move(q), false}).first;
    }
    if (it->second.inUse)
        return nullptr;
    it->second.inUse = true;
    return it->second.query.get();
}

void Database::releaseStatement(QSqlQuery *statement)
{
    for (auto &[sql, cached] : m_statements) {
        if (cached.query.get() == statement) {
            // Resets the statement: on SQLite an unfinished read would otherwise keep its snapshot open.
            statement->finish();
            cached.inUse = false;
            return;
        }
    }
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && QSqlDatabase::database(m_connectionName, false).isOpen();
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QString Database::damageMarkPath() const
{
    return damageMarkOf(m_settings.sqliteFile);
}

QString Database::damagedText(const QString &why)
{
    return QStringLiteral("账套数据库文件已损坏（%1），为免损失扩大已停止写入。请用“恢复数据”从备份恢复账套！").arg(why);
}

void Database::markDamaged(const QString &why)
{
    if (m_settings.engine != Engine::Sqlite || isDamaged())
        return;
    m_damage = why.isEmpty() ? QStringLiteral("database disk image is malformed") : why;
    QFile mark(damageMarkPath());
    if (mark.open(QIODevice::WriteOnly | QIODevice::Truncate))
        mark.write(m_damage.toUtf8() + '\n');
}

QStringList Database::quickCheck()
{
    QStringList problems;
    if (m_settings.engine != Engine::Sqlite)
        return problems;
    try {
        Query q(*this, QStringLiteral("pragma quick_check"));
        q.exec();
        while (q.next()) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok"))
                problems << line;
        }
    } catch (const DbError &e) {
        problems << e.message();
    }
    if (problems.isEmpty()) {
        m_damage.clear();
        QFile::remove(damageMarkPath());
    } else {
        markDamaged(problems.first());
    }
    return problems;
}

void Database::noticeFailure(const DbError &error)
{
    if (m_settings.engine != Engine::Sqlite || m_opening)
        return;
    // SQLITE_CORRUPT (11, with its extended codes) and SQLITE_NOTADB (26).
    bool ok = false;
    const int code = error.code().toInt(&ok);
    if (ok && ((code & 0xff) == 11 || (code & 0xff) == 26))
        markDamaged(error.message());
}

void Database::begin()
{
    if (m_depth == 0 && m_settings.gated && !m_checkedForWrites && !isDamaged()) {
        // The first write since opening: a page damaged while the file was closed (a failing disk, a
        // copy cut short) would otherwise take the save's pages with it. Checked once per connection.
        quickCheck();
        m_checkedForWrites = true;
    }
    if (m_depth == 0 && isDamaged())
        throw UserError(damagedText(m_damage));
    if (m_depth == 0)
        reconnectIfLost();
    const QString sql = m_depth == 0 ? (m_settings.engine == Engine::Sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin"))
                                     : QStringLiteral("savepoint velmora_sp%1").arg(m_depth);
    if (m_settings.engine == Engine::Postgres) {
        if (!isOpen())
            throw DbError(QStringLiteral("the database is not open"), sql);
        // The transaction takes the maintenance lock shared before anything else it sends.
        m_deferred.append({m_depth, true, m_depth == 0 ? QStringList{sql, maintenanceLockStatement(false, false)} : QStringList{sql}});
    } else {
        exec(sql);
    }
    ++m_depth;
}

void Database::commit()
{
    if (m_depth == 0)
        throw DbError(QStringLiteral("no transaction is open"));
    const int level = m_depth - 1;
    // Opened and ended with nothing sent in between: the server never heard of it.
    if (!m_deferred.isEmpty() && m_deferred.last().opens && m_deferred.last().level == level) {
        m_deferred.removeLast();
        --m_depth;
        return;
    }
    if (level == 0) {
        try {
            execWithDeferred(QStringLiteral("commit"));
        } catch (const DbError &) {
            // PostgreSQL ends a transaction whose commit failed; SQLite may keep it open for a rollback.
            if (m_settings.engine == Engine::Postgres) {
                m_depth = 0;
                // A waiting command sent with the commit may have failed before it: the transaction is
                // then still open and is ended here.
                QSqlQuery(handle()).exec(QStringLiteral("rollback"));
                countWork(1, 1);
            }
            throw;
        }
    } else {
        const QString release = QStringLiteral("release savepoint velmora_sp%1").arg(level);
        if (m_settings.engine == Engine::Postgres)
            m_deferred.append({level, false, {release}});
        else
            exec(release);
    }
    --m_depth;
}

void Database::commitWith(StatementBatch &batch)
{
    if (m_depth == 0)
        throw DbError(QStringLiteral("no transaction is open"));
    if (m_settings.engine != Engine::Postgres || m_depth > 1) {
        // A savepoint's release waits for the next statement anyway.
        batch.run();
        commit();
        return;
    }
    if (batch.size() == 0 && !m_deferred.isEmpty() && m_deferred.last().opens && m_deferred.last().level == 0) {
        m_deferred.removeLast();
        m_depth = 0;
        return;
    }
    batch.append(QStringLiteral("commit"));
    batch.run();
    m_depth = 0;
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    --m_depth;
    // Releases of savepoints inside the one rolled back to are moot: rolling back removes them.
    while (!m_deferred.isEmpty() && m_deferred.last().level > m_depth)
        m_deferred.removeLast();
    if (!m_deferred.isEmpty() && m_deferred.last().opens && m_deferred.last().level == m_depth) {
        m_deferred.removeLast(); // never sent: nothing to undo
        return;
    }
    m_deferred.clear();
    QSqlQuery q(handle());
    if (m_depth == 0) {
        q.exec(QStringLiteral("rollback"));
        countWork(1, m_settings.engine == Engine::Postgres ? 1 : 0);
    } else {
        // Also valid in a PostgreSQL transaction that a failed statement has aborted: afterwards the
        // outer transaction goes on.
        q.exec(QStringLiteral("rollback to savepoint velmora_sp%1").arg(m_depth));
        q.exec(QStringLiteral("release savepoint velmora_sp%1").arg(m_depth));
        countWork(2, m_settings.engine == Engine::Postgres ? 2 : 0);
    }
}

bool Database::connectionLost() const
{
    if (m_settings.engine != Engine::Postgres || !QSqlDatabase::contains(m_connectionName))
        return false;
    PGconn *connection = postgresHandle(handle());
    return connection && PQstatus(connection) == CONNECTION_BAD;
}

QString Database::connectionLostText()
{
    return QStringLiteral("与数据库服务器的连接中断了（服务器重启或网络断开），这次操作没有完成，不会留下保存了一半的数据。"
                          "请稍后再试一次，程序会自动重新连接；再次保存同一张新单据不会存成两张。");
}

DbError Database::explained(const DbError &error) const
{
    if (!connectionLost())
        return error;
    return DbError(connectionLostText(), error.statement(), QStringLiteral("08006"), error.details().isEmpty() ? error.message() : error.details());
}

void Database::reconnectIfLost()
{
    // Once part of a transaction has reached the server, its work is lost with the connection: the
    // owner of the transaction has to fail and start again.
    const bool nothingSent = m_depth == 0 || (!m_deferred.isEmpty() && m_deferred.first().opens && m_deferred.first().level == 0);
    if (!nothingSent || !(m_reconnectPending || connectionLost()))
        return;
    const int depth = m_depth;
    const QList<Deferred> deferred = m_deferred;
    const ConnectionSettings settings = m_settings;
    try {
        open(settings);
    } catch (const DbError &e) {
        // Still unreachable: tried again by the next work.
        m_reconnectPending = true;
        throw DbError(connectionLostText(), QString(), QStringLiteral("08006"), e.message());
    }
    m_reconnectPending = false;
    m_depth = depth;
    m_deferred = deferred;
}

QStringList Database::takeDeferred()
{
    QStringList out;
    for (const Deferred &d : std::as_const(m_deferred))
        out += d.sql;
    m_deferred.clear();
    return out;
}

void Database::sendDeferred()
{
    if (m_deferred.isEmpty())
        return;
    execWithDeferred(QString());
}

void Database::countWork(int statements, int roundTrips)
{
    m_stats.statements += statements;
    m_stats.roundTrips += roundTrips;
}

void Database::exec(const QString &sql)
{
    execWithDeferred(sql);
}

void Database::execWithDeferred(const QString &sql)
{
    reconnectIfLost();
    if (!isOpen())
        throw DbError(QStringLiteral("the database is not open"), sql);
    // Commands without parameters go as one text: PostgreSQL runs them in order in one round trip and
    // stops at the first failure.
    QStringList texts = takeDeferred();
    const int statements = int(texts.size()) + (sql.isEmpty() ? 0 : 1);
    if (!sql.isEmpty())
        texts << sql;
    const QString text = texts.join(QStringLiteral(";\n"));
    countWork(statements, m_settings.engine == Engine::Postgres ? 1 : 0);
    if (m_settings.engine == Engine::Postgres) {
        if (PGconn *connection = postgresHandle(handle())) {
            try {
                postgresExec(connection, text);
            } catch (const DbError &e) {
                throw explained(e);
            }
            return;
        }
    }
    QSqlQuery q(handle());
    if (!q.exec(text)) {
        const DbError e = explained(dbError(q.lastError(), text));
        noticeFailure(e);
        throw e;
    }
}

QStringList Database::userTables() const
{
    return handle().tables(QSql::Tables);
}

Query::Query(Database &db) : m_db(db)
{
    db.reconnectIfLost();
    m_own.emplace(db.handle());
    m_query = &*m_own;
}

Query::Query(Database &db, const QString &sql, Reuse reuse) : m_db(db)
{
    db.reconnectIfLost();
    if (reuse == Cached) {
        if (QSqlQuery *statement = db.acquireStatement(sql)) {
            m_query = statement;
            m_cached = true;
            m_sql = sql;
            return;
        }
    }
    m_own.emplace(db.handle());
    m_query = &*m_own;
    prepare(sql);
}

Query::~Query()
{
    releaseCached();
    // The driver frees a statement it prepared on the server when it goes: one more round trip.
    if (m_ownPrepared && m_db.engine() == Engine::Postgres)
        m_db.countWork(0, 1);
}

void Query::releaseCached()
{
    if (m_cached) {
        m_db.releaseStatement(m_query);
        m_cached = false;
    }
}

Query &Query::prepare(const QString &sql)
{
    if (!m_db.isOpen())
        throw DbError(QStringLiteral("the database is not open"), sql);
    releaseCached();
    if (!m_own)
        m_own.emplace(m_db.handle());
    m_query = &*m_own;
    m_query->finish();
    m_sql = sql;
    if (m_db.engine() == Engine::Postgres) {
        // Preparing anew frees the statement prepared before, then prepares this one.
        m_db.countWork(0, m_ownPrepared ? 2 : 1);
        m_ownPrepared = true;
    }
    if (!m_query->prepare(sql)) {
        const DbError e = m_db.explained(dbError(m_query->lastError(), sql));
        m_db.noticeFailure(e);
        throw e;
    }
    return *this;
}

Query &Query::bind(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        m_query->bindValue(key, QStringLiteral(""));
    else if (value.typeId() == QMetaType::QDate)
        m_query->bindValue(key, value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    else
        m_query->bindValue(key, value);
    return *this;
}

Query &Query::bindNull(const QString &name)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    m_query->bindValue(key, QVariant(QMetaType::fromType<QString>()));
    return *this;
}

Query &Query::setForwardOnly(bool forwardOnly)
{
    m_query->setForwardOnly(forwardOnly);
    return *this;
}

Query &Query::exec()
{
    // The driver sends this statement on its own: transaction commands still waiting go first.
    m_db.sendDeferred();
    m_db.countWork(1, m_db.engine() == Engine::Postgres ? 1 : 0);
    if (!m_query->exec()) {
        const DbError e = m_db.explained(dbError(m_query->lastError(), m_sql));
        m_db.noticeFailure(e);
        throw e;
    }
    return *this;
}

bool Query::next()
{
    if (m_query->next())
        return true;
    // The end of the rows, or an engine error met on the way (a damaged page): never a short result.
    throwIfFailed();
    return false;
}

bool Query::first()
{
    if (m_query->first())
        return true;
    throwIfFailed();
    return false;
}

void Query::throwIfFailed()
{
    if (!m_query->lastError().isValid())
        return;
    const DbError e = m_db.explained(dbError(m_query->lastError(), m_sql));
    m_db.noticeFailure(e);
    throw e;
}

int Query::indexOf(const QString &field) const
{
    const QSqlRecord rec = m_query->record();
    int i = rec.indexOf(field);
    if (i >= 0)
        return i;
    for (int c = 0; c < rec.count(); ++c) {
        if (rec.fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    throw DbError(QStringLiteral("no field named %1 in the result").arg(field), m_sql);
}

QVariant Query::value(const QString &field) const
{
    return m_query->value(indexOf(field));
}

QString Query::text(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return QStringLiteral("");
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

double Query::number(const QString &field) const
{
    const QVariant v = value(field);
    return v.isNull() ? 0.0 : v.toDouble();
}

qlonglong Query::integer(const QString &field) const
{
    const QVariant v = value(field);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    return ok ? n : qlonglong(v.toDouble());
}

QDate Query::date(const QString &field) const
{
    return toDate(value(field));
}

int Query::columnCount() const
{
    return m_query->record().count();
}

QString Query::columnName(int column) const
{
    return m_query->record().fieldName(column);
}

Transaction::Transaction(Database &db) : m_db(db)
{
    m_db.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

void Transaction::commitWith(StatementBatch &batch)
{
    m_db.commitWith(batch);
    m_done = true;
}

void retryTransient(Database &db, const std::function<void()> &work, int attempts)
{
    // Inside a transaction a retry could only repeat part of it: the locks and reads taken before would
    // stay. The owner of the outermost transaction retries the whole of it instead.
    if (db.inTransaction()) {
        work();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const DbError &e) {
            if (!e.isTransient() || attempt >= attempts)
                throw;
        }
        // Clients that collided should not collide again in step.
        QThread::msleep(5 + QRandomGenerator::global()->bounded(20 * attempt));
    }
}

namespace {
// The advisory-lock class and key of an account set's maintenance lock (goods stock uses class 1005).
constexpr int MaintenanceLockClass = 7001;
constexpr int MaintenanceLockKey = 0;
} // namespace

QString maintenanceLockStatement(bool exclusive, bool forSession, bool tryOnly)
{
    const QString function = QStringLiteral("pg_%1advisory_%2lock%3")
                                 .arg(tryOnly ? QStringLiteral("try_") : QString(), forSession ? QString() : QStringLiteral("xact_"),
                                      exclusive ? QString() : QStringLiteral("_shared"));
    return QStringLiteral("select %1(%2, %3)").arg(function).arg(MaintenanceLockClass).arg(MaintenanceLockKey);
}

QString maintenanceUnlockStatement()
{
    return QStringLiteral("select pg_advisory_unlock(%1, %2)").arg(MaintenanceLockClass).arg(MaintenanceLockKey);
}

QString transientFailureText()
{
    return QStringLiteral("其他用户正在同时保存相同的数据，请稍后再试！");
}

void appendRow(Database &db, const QString &table, const QVariantMap &fields)
{
    QStringList names;
    QStringList params;
    int i = 0;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++i) {
        names << it.key();
        params << QStringLiteral(":p%1").arg(i);
    }
    Query q(db, QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    i = 0;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it, ++i)
        q.bind(QStringLiteral("p%1").arg(i), it.value());
    q.exec();
}

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace velmora
