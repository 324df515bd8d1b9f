#pragma once

#include <QString>
#include <memory>

namespace velmora {

// The gate of a SQLite account set: the file "<account file>.lock" beside it, locked with the system's
// file locks. A connection to the account set holds the gate shared while it opens (until its first
// read has made it a reader of the file, which a maintenance operation sees); a maintenance operation
// (compacting, restoring, clearing, initialising) holds it exclusively from its check that no other
// client is there until the file has been replaced and its own connection is open again. So no client
// can open the old file in the moment between the check and the replacement: it waits at the gate and
// then opens the new file. The lock file itself is never removed (a new one would be a second gate).
class AccountGate
{
public:
    ~AccountGate();
    AccountGate(const AccountGate &) = delete;
    AccountGate &operator=(const AccountGate &) = delete;

    // Holds the gate of the account file shared, waiting up to waitMs while a maintenance operation
    // holds it. Returns nothing (and holds nothing) when this process holds the gate exclusively itself
    // or the lock file cannot be made (a folder nobody may write to: no maintenance can run there
    // either). Throws DbError with maintenanceRunningText when the wait ran out.
    static std::unique_ptr<AccountGate> enter(const QString &accountFile, int waitMs);

    // Holds the gate exclusively, waiting up to waitMs for connections that are opening. Returns
    // nothing when another process holds it all that time (another maintenance operation). While it is
    // held, connections of this process to the same file open without waiting.
    static std::unique_ptr<AccountGate> closeFor(const QString &accountFile, int waitMs);

    // The lock file of an account file.
    static QString lockFileOf(const QString &accountFile);

private:
    AccountGate(int handle, const QString &key, bool exclusive);
    int m_handle;
    QString m_key;
    bool m_exclusive;
};

// What a client is told when the gate stayed closed.
QString maintenanceRunningText();

} // namespace velmora
