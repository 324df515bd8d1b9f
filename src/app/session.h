#pragma once

#include "app/function_registry.h"
#include "data/database.h"

#include <QString>
#include <memory>

namespace velmora {

class LookupLists;
class RowSinks;

// The chosen account set (code, folder, database file, server kind).
struct AccountSetRecord
{
    QString code;
    QString dir;
    QString dbFile;
    int serverKind = 0; // 1: PostgreSQL server, otherwise a SQLite file
};

// Every process-wide value of a run: the connection, the current function, operator and account set,
// the lookup lists and the browser registry. Tests create a fresh one per case.
class Session
{
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    Database AdoConn;
    CurrentFunctionRecord CurrentFunction;
    QString CurrentOperator;
    AccountSetRecord CurrentAccountSet;
    QString AppDir; // ends with "/"
    QString ImeName;
    QString DrillDownFilter;
    QString ReportInfoText;

    LookupLists &lists();
    RowSinks &rowSinks();

    // config.ini, grid.ini and ph.ini in AppDir.
    QString configPath() const { return AppDir + QStringLiteral("config.ini"); }
    QString gridIniPath() const { return AppDir + QStringLiteral("grid.ini"); }
    QString priceIniPath() const { return AppDir + QStringLiteral("ph.ini"); }
    QString dataDir() const { return AppDir + QStringLiteral("data/"); }

private:
    std::unique_ptr<LookupLists> m_lists;
    std::unique_ptr<RowSinks> m_rowSinks;
};

// The session of this process. One exists at a time; SessionScope installs a fresh one.
Session &session();
bool hasSession();

class SessionScope
{
public:
    SessionScope();
    ~SessionScope();
    Session &get() { return *m_session; }

private:
    std::unique_ptr<Session> m_session;
    Session *m_previous;
};

} // namespace velmora
