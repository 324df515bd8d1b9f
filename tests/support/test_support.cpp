/*
 * Supports the tests in several ways. It picks SQLite or PostgreSQL from the environment, builds a
 * throwaway account set for each test object, hands out account-set codes that are unique across
 * processes, and collects test classes so that one executable runs them all. TestAccountSet gives
 * the session a temporary folder, creates the database, opens it on the session connection and
 * creates the schema. Its destructor closes that connection before it drops a PostgreSQL database.
 * Registrar objects call registerTest during static initialization, and main calls
 * runRegisteredTests afterwards.
 */
#include "test_support.h"

#include "data/schema.h"
#include "data/server_admin.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

namespace velmora::test {

namespace {
// Numbers the PostgreSQL databases of TestAccountSet within this process; the name joins this
// number with the process id.
QAtomicInt databaseCounter;

struct Entry
{
    const char *name;
    TestFactory factory;
};
// A function-local static is built on first use, so a registration made by a static object in
// another translation unit always finds the list constructed.
QList<Entry> &registry()
{
    static QList<Entry> r;
    return r;
}
} // namespace

Engine testEngine()
{
    // Only the exact value "pg" selects PostgreSQL; an unset variable or any other value gives
    // SQLite.
    return qgetenv("VELMORA_TEST_ENGINE") == "pg" ? Engine::Postgres : Engine::Sqlite;
}

bool onPostgres()
{
    return testEngine() == Engine::Postgres;
}

ConnectionSettings postgresServer()
{
    const QString host = QString::fromLocal8Bit(qgetenv("VELMORA_PG_HOST"));
    if (host.isEmpty())
        throw std::runtime_error("VELMORA_PG_HOST is not set: the pg tests need the server that scripts/test.sh starts");
    ConnectionSettings s;
    s.engine = Engine::Postgres;
    s.host = host;
    // The port is 0 when the variable is unset or not a number, and configureProgramFolder then
    // leaves the port out.
    s.port = qEnvironmentVariableIntValue("VELMORA_PG_PORT");
    s.user = QString::fromLocal8Bit(qgetenv("VELMORA_PG_USER"));
    if (s.user.isEmpty())
        s.user = QStringLiteral("postgres");
    return s;
}

void configureProgramFolder(const QString &appDir)
{
    if (!onPostgres())
        return;
    const ConnectionSettings server = postgresServer();
    QString source = server.host;
    // For example, host db with port 5433 gives db:5433, while port 0 gives just db.
    if (server.port > 0)
        source += QLatin1Char(':') + QString::number(server.port);
    // appDir must end with a separator, because the file name is appended to it directly.
    QFile f(appDir + QStringLiteral("config.ini"));
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("config.ini of the test folder cannot be written");
    f.write(QStringLiteral("[DataSource]\r\nNet=1\r\nuserid=%1\r\ndatasource=%2\r\n").arg(server.user, source).toUtf8());
}

TestCodes::~TestCodes()
{
    if (!onPostgres())
        return;
    // Errors from each drop are swallowed so that the destructor never throws.
    for (const QString &code : std::as_const(m_codes)) {
        try {
            dropPostgresDatabase(postgresServer(), code);
        } catch (...) {
        }
    }
}

QString TestCodes::next()
{
    // The counter is shared by every TestCodes object: prefix acc in process 4242 draws
    // acc_4242_0, then acc_4242_1, and so on.
    static QAtomicInt counter;
    const QString code =
        QStringLiteral("%1_%2_%3").arg(m_prefix).arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
    m_codes << code;
    // A database left by an earlier run under the same code is dropped before the code is handed
    // out.
    if (onPostgres())
        dropPostgresDatabase(postgresServer(), code);
    return code;
}

TestAccountSet::TestAccountSet()
{
    // AppDir keeps a trailing slash, because paths here are built by appending to it.
    m_scope_dir = m_dir.path() + QLatin1Char('/');
    Session &s = m_scope.get();
    s.AppDir = m_scope_dir;
    QDir().mkpath(s.dataDir());
    if (onPostgres()) {
        m_settings = postgresServer();
        m_pgName = QStringLiteral("vtest_%1_%2").arg(QCoreApplication::applicationPid()).arg(databaseCounter.fetchAndAddRelaxed(1));
        // Dropping first means a leftover database with this name cannot make the create fail.
        dropPostgresDatabase(m_settings, m_pgName);
        createPostgresDatabase(m_settings, m_pgName);
        m_settings.database = m_pgName;
        s.CurrentAccountSet.serverKind = 1;
    } else {
        m_settings = ConnectionSettings::sqlite(s.dataDir() + QStringLiteral("test.db"));
        m_settings.gated = true;
    }
    s.CurrentAccountSet.code = onPostgres() ? m_pgName : QStringLiteral("test");
    s.CurrentAccountSet.dir = s.dataDir();
    s.CurrentAccountSet.dbFile = m_settings.sqliteFile;
    s.AdoConn.open(m_settings);
    createSchema(s.AdoConn);
}

TestAccountSet::~TestAccountSet()
{
    // The connection is closed first, because PostgreSQL refuses to drop a database that still has
    // open connections.
    m_scope.get().AdoConn.close();
    if (!m_pgName.isEmpty()) {
        try {
            dropPostgresDatabase(m_settings, m_pgName);
        } catch (...) {
        }
    }
}

std::unique_ptr<Database> TestAccountSet::openSecondConnection() const
{
    auto db = std::make_unique<Database>();
    db->open(m_settings);
    return db;
}

QVariant TestAccountSet::scalar(const QString &sql)
{
    Query q(db(), sql);
    q.exec();
    // A query with no rows yields an invalid QVariant, which count turns into 0.
    return q.next() ? q.value(0) : QVariant();
}

int TestAccountSet::count(const QString &table, const QString &where)
{
    // The where text is pasted into the SQL as it stands.
    QString sql = QStringLiteral("select count(*) from ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    return scalar(sql).toInt();
}

void registerTest(const char *name, TestFactory factory)
{
    registry().append({name, std::move(factory)});
}

int runRegisteredTests(int argc, char **argv)
{
    // VELMORA_TEST_CLASS=TestName runs one class of the executable (the arguments then pick its functions).
    const QByteArray only = qgetenv("VELMORA_TEST_CLASS");
    int failures = 0;
    for (const Entry &e : registry()) {
        // Every factory is called even for a class that is skipped, since the class name is read
        // from the object it builds.
        std::unique_ptr<QObject> obj(e.factory());
        if (!only.isEmpty() && only != obj->metaObject()->className())
            continue;
        failures += QTest::qExec(obj.get(), argc, argv);
    }
    // qExec returns the number of failed tests in one class, and any failure makes the exit code
    // 1.
    return failures == 0 ? 0 : 1;
}

} // namespace velmora::test
