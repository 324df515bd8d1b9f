#include "app/file_access.h"

#include <QFile>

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

} // namespace velmora
