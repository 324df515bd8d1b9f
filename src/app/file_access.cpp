/*
 * Checks and reads files with POSIX calls, so that devices, FIFOs and folders are recognised
 * before anything is read from them. fromErrno sorts an errno into Missing, NoPermission or Failed
 * and keeps the system's text. probeFile stats the path, then opens it read-only to prove access.
 * readRegularFile does the same, checks the opened descriptor again and reads at most maxBytes.
 * Every return after a successful open goes through the done lambda, which closes the descriptor.
 */
#include "app/file_access.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

FileProbe fromErrno(int error)
{
    FileProbe p;
    p.error = QString::fromLocal8Bit(std::strerror(error));
    // ENOTDIR also means missing: a path component is a file, e.g. "a.txt/b".
    if (error == ENOENT || error == ENOTDIR)
        p.state = FileState::Missing;
    else if (error == EACCES || error == EPERM)
        p.state = FileState::NoPermission;
    else
        p.state = FileState::Failed;
    return p;
}

} // namespace

FileProbe probeFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {};
    if (::stat(native.constData(), &st) != 0)
        return fromErrno(errno);
    if (!S_ISREG(st.st_mode)) {
        FileProbe p;
        p.state = FileState::NotRegular;
        return p;
    }
    // Opening a regular file never blocks; this proves the permission as the reader will need it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fromErrno(errno);
    ::close(fd);
    FileProbe p;
    p.state = FileState::Regular;
    p.size = qint64(st.st_size);
    return p;
}

FileContents readRegularFile(const QString &path, qint64 maxBytes)
{
    FileContents c;
    const QByteArray native = QFile::encodeName(path);
    struct stat st
    {};
    // A device is not even opened: opening one can have effects of its own.
    if (::stat(native.constData(), &st) != 0) {
        const FileProbe p = fromErrno(errno);
        c.state = p.state;
        c.error = p.error;
        return c;
    }
    if (!S_ISREG(st.st_mode)) {
        c.state = FileState::NotRegular;
        return c;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const FileProbe p = fromErrno(errno);
        c.state = p.state;
        c.error = p.error;
        return c;
    }
    auto done = [fd](FileContents &&out) {
        ::close(fd);
        return std::move(out);
    };
    // The descriptor is checked again because the path may have been replaced between stat and
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        c.state = FileState::NotRegular;
        return done(std::move(c));
    }
    c.state = FileState::Regular;
    c.size = qint64(st.st_size);
    // A file that is too large is not read: data stays empty and size holds its real size.
    if (c.size > maxBytes) {
        c.tooLarge = true;
        return done(std::move(c));
    }
    // Read no more than the limit, even if the file grows while it is read.
    c.data.resize(qsizetype(c.size));
    qint64 got = 0;
    for (;;) {
        // When the buffer is full, it grows up to maxBytes + 1. One byte past the limit reveals
        // growth. With maxBytes 100 and a 100-byte file, the read ends at 0 bytes after resizing
        // to 101; if the file grew, got reaches 101 and the result is tooLarge.
        if (got == qint64(c.data.size())) {
            if (got > maxBytes) {
                c.tooLarge = true;
                c.data.clear();
                return done(std::move(c));
            }
            c.data.resize(qsizetype(std::min(maxBytes + 1, got + 65536)));
        }
        const ssize_t n = ::read(fd, c.data.data() + got, size_t(c.data.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            c.state = FileState::Failed;
            c.error = QString::fromLocal8Bit(std::strerror(errno));
            c.data.clear();
            return done(std::move(c));
        }
        if (n == 0)
            break;
        got += n;
    }
    // The buffer is trimmed to what was actually read, since the file may have shrunk since fstat.
    c.data.resize(qsizetype(got));
    c.size = got;
    return done(std::move(c));
}

} // namespace velmora
