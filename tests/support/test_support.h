#pragma once

#include "app/session.h"
#include "data/database.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace velmora::test {

// The engine under test: SQLite unless VELMORA_TEST_ENGINE=pg (the "pg" CTest label).
Engine testEngine();
bool onPostgres();

// The throwaway server started by the test script (VELMORA_PG_HOST / _PORT / _USER).
// Throws when no server is configured: a pg test never silently skips.
ConnectionSettings postgresServer();

// A fresh session with an empty account set of its own (a SQLite file in a temporary folder, or a new
// PostgreSQL database that is dropped afterwards), opened on session().AdoConn.
class TestAccountSet
{
public:
    TestAccountSet();
    ~TestAccountSet();

    Session &session() { return m_scope.get(); }
    Database &db() { return m_scope.get().AdoConn; }
    QString appDir() const { return m_scope_dir; }
    const ConnectionSettings &settings() const { return m_settings; }
    // Another connection to the same account set (a second client).
    std::unique_ptr<Database> openSecondConnection() const;
    // Runs a query and returns the first column of the first row.
    QVariant scalar(const QString &sql);
    int count(const QString &table, const QString &where = QString());

private:
    QTemporaryDir m_dir;
    QString m_scope_dir;
    SessionScope m_scope;
    ConnectionSettings m_settings;
    QString m_pgName;
};

// A program folder's config.ini for the engine under test: on a pg run [DataSource] names the test
// server (Net=1), so the account sets made in the folder are databases there; on SQLite nothing is
// written.
void configureProgramFolder(const QString &appDir);

// Account-set codes for one test object: unique across processes and runs (databases on the shared
// server outlive a crashed run). On a pg run a leftover database of the code is dropped when the code is
// drawn, and every drawn one again when the object goes.
class TestCodes
{
public:
    explicit TestCodes(const QString &prefix) : m_prefix(prefix) {}
    ~TestCodes();
    TestCodes(const TestCodes &) = delete;
    TestCodes &operator=(const TestCodes &) = delete;

    QString next();

private:
    QString m_prefix;
    QStringList m_codes;
};

// Registration of test classes: every tst_*.cpp of a folder ends with VELMORA_TEST(ClassName) and the
// folder's executable runs them all.
using TestFactory = std::function<QObject *()>;
void registerTest(const char *name, TestFactory factory);
int runRegisteredTests(int argc, char **argv);

template <typename T>
struct Registrar
{
    explicit Registrar(const char *name)
    {
        registerTest(name, [] { return new T; });
    }
};

} // namespace velmora::test

#define VELMORA_TEST(Class) static const velmora::test::Registrar<Class> velmoraRegistrar_##Class(#Class);
