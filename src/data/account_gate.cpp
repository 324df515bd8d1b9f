/*
 * Implements the gate with one lock file per account file: enter holds it shared and closeFor
 * holds it exclusively, and both retry a non-blocking lock until the wait runs out. A process-wide
 * set, guarded by heldMutex, records the gates this process holds exclusively, so its own
 * connections skip the gate instead of waiting on themselves. closeFor adds the key only after
 * locking, and the destructor removes it before closing the file.
 */
#include "data/account_gate.h"

#include "data/db_error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace velmora {

namespace {

// The gates this process holds exclusively (by the lock file's absolute path).
QMutex heldMutex;
QSet<QString> &heldExclusively()
{
    static QSet<QString> held;
    return held;
}

QString keyOf(const QString &accountFile)
{
    // The absolute path is the key, so relative and absolute spellings of one account file meet in
    // the same set.
    return QFileInfo(AccountGate::lockFileOf(accountFile)).absoluteFilePath();
}

int openLockFile(const QString &path)
{
#ifdef Q_OS_WIN
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    // Converting the handle to a C runtime descriptor gives both platforms one int handle, with -1
    // on failure.
    return _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
#else
    // O_CLOEXEC keeps started programs from inheriting the descriptor, and with it the lock.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
#endif
}

void closeLockFile(int handle)
{
#ifdef Q_OS_WIN
    _close(handle);
#else
    ::close(handle);
#endif
}

// One attempt without waiting.
bool tryLock(int handle, bool exclusive)
{
#ifdef Q_OS_WIN
    OVERLAPPED at = {};
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(handle));
    return LockFileEx(h, (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
#else
    return ::flock(handle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
#endif
}

bool lockWithin(int handle, bool exclusive, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    // Pauses grow 5, 10, 20, 40, then 50 ms. The time is checked after each failed try, so waitMs
    // 0 makes exactly one try and a wait can exceed waitMs by about one pause.
    for (int pause = 5;; pause = qMin(pause * 2, 50)) {
        if (tryLock(handle, exclusive))
            return true;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(pause);
    }
}

} // namespace

QString maintenanceRunningText()
{
    return QStringLiteral("账套正在由其他程序进行数据维护（压缩、恢复、清除或初始化），请稍后再试！");
}

QString AccountGate::lockFileOf(const QString &accountFile)
{
    return accountFile + QStringLiteral(".lock");
}

AccountGate::AccountGate(int handle, const QString &key, bool exclusive) : m_handle(handle), m_key(key), m_exclusive(exclusive) {}

AccountGate::~AccountGate()
{
    if (m_exclusive) {
        QMutexLocker lock(&heldMutex);
        heldExclusively().remove(m_key);
    }
    // Closing the file releases its lock.
    closeLockFile(m_handle);
}

std::unique_ptr<AccountGate> AccountGate::enter(const QString &accountFile, int waitMs)
{
    const QString key = keyOf(accountFile);
    {
        QMutexLocker lock(&heldMutex);
        if (heldExclusively().contains(key))
            return nullptr;
    }
    const int handle = openLockFile(key);
    // A lock file that cannot be made lets the caller open without a gate; only a wait that ran
    // out throws.
    if (handle < 0)
        return nullptr;
    if (!lockWithin(handle, false, waitMs)) {
        closeLockFile(handle);
        throw DbError(maintenanceRunningText());
    }
    return std::unique_ptr<AccountGate>(new AccountGate(handle, key, false));
}

std::unique_ptr<AccountGate> AccountGate::closeFor(const QString &accountFile, int waitMs)
{
    const QString key = keyOf(accountFile);
    // Unlike enter, this throws when the lock file cannot be made, and a wait that ran out returns
    // nothing instead of throwing.
    const int handle = openLockFile(key);
    if (handle < 0)
        throw UserError(QStringLiteral("无法建立账套的锁文件 %1，请检查文件夹的权限！").arg(QDir::toNativeSeparators(key)));
    if (!lockWithin(handle, true, waitMs)) {
        closeLockFile(handle);
        return nullptr;
    }
    QMutexLocker lock(&heldMutex);
    heldExclusively().insert(key);
    return std::unique_ptr<AccountGate>(new AccountGate(handle, key, true));
}

} // namespace velmora
