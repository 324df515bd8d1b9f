#include "data/database.h"

#include "data/sqlite_collation.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace velmora {

namespace {

QAtomicInt connectionCounter;

QString errorText(const QSqlError &e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed();
    return text;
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

Database::Database()
    : m_connectionName(QStringLiteral("velmora_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

void Database::open(const ConnectionSettings &settings)
{
    close();
    m_settings = settings;
    m_dialect = Dialect(settings.engine);
    bool opened = false;
    QString failure;
    {
        // The handle lives only in this block: close() below removes the connection, which must not be
        // in use by then.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            settings.engine == Engine::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_connectionName);
        if (settings.engine == Engine::Sqlite) {
            db.setDatabaseName(settings.sqliteFile);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        } else {
            db.setHostName(settings.host);
            if (settings.port > 0)
                db.setPort(settings.port);
            db.setUserName(settings.user);
            db.setDatabaseName(settings.database);
            db.setConnectOptions(QStringLiteral("connect_timeout=60"));
        }
        opened = db.open();
        if (!opened)
            failure = errorText(db.lastError());
        else if (settings.engine == Engine::Sqlite)
            installSqliteCollations(db);
    }
    if (!opened) {
        close();
        throw DbError(failure);
    }
    try {
        if (settings.engine == Engine::Sqlite) {
            // Reading the catalogue proves the file is a database at all.
            Query(*this, QStringLiteral("select count(*) from sqlite_master")).exec();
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
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            if (m_depth > 0)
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
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        if (!isOpen())
            throw DbError(QStringLiteral("the database is not open"), sql);
        auto q = std::make_unique<QSqlQuery>(handle());
        if (!q->prepare(sql))
            throw DbError(errorText(q->lastError()), sql);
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

void Database::begin()
{
    if (m_depth == 0)
        exec(m_settings.engine == Engine::Sqlite ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
    else
        exec(QStringLiteral("savepoint velmora_sp%1").arg(m_depth));
    ++m_depth;
}

void Database::commit()
{
    if (m_depth == 0)
        throw DbError(QStringLiteral("no transaction is open"));
    if (m_depth == 1) {
        try {
            exec(QStringLiteral("commit"));
        } catch (const DbError &) {
            // PostgreSQL ends a transaction whose commit failed; SQLite may keep it open for a rollback.
            if (m_settings.engine == Engine::Postgres)
                m_depth = 0;
            throw;
        }
    } else
        exec(QStringLiteral("release savepoint velmora_sp%1").arg(m_depth - 1));
    --m_depth;
}

void Database::rollback()
{
    if (m_depth == 0)
        return;
    --m_depth;
    QSqlQuery q(handle());
    if (m_depth == 0) {
        q.exec(QStringLiteral("rollback"));
    } else {
        // Also valid in a PostgreSQL transaction that a failed statement has aborted: afterwards the
        // outer transaction goes on.
        q.exec(QStringLiteral("rollback to savepoint velmora_sp%1").arg(m_depth));
        q.exec(QStringLiteral("release savepoint velmora_sp%1").arg(m_depth));
    }
}

void Database::exec(const QString &sql)
{
    if (!isOpen())
        throw DbError(QStringLiteral("the database is not open"), sql);
    QSqlQuery q(handle());
    if (!q.exec(sql))
        throw DbError(errorText(q.lastError()), sql);
}

QStringList Database::userTables() const
{
    return handle().tables(QSql::Tables);
}

Query::Query(Database &db)
    : m_db(db), m_own(std::in_place, db.handle())
{
    m_query = &*m_own;
}

Query::Query(Database &db, const QString &sql, Reuse reuse)
    : m_db(db)
{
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
    if (!m_query->prepare(sql))
        throw DbError(errorText(m_query->lastError()), sql);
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
    if (!m_query->exec())
        throw DbError(errorText(m_query->lastError()), m_sql);
    return *this;
}

bool Query::next()
{
    return m_query->next();
}

bool Query::first()
{
    return m_query->first();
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

Transaction::Transaction(Database &db)
    : m_db(db)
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
