#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// What the file system says about a path before anything reads or removes it: only Missing means the
// file certainly is not there; a folder without permission or a failing disk is not the same thing.
enum class FileState {
    Regular,      // a plain file that can be opened for reading
    Missing,      // no such file (or a folder on its way does not exist)
    NoPermission, // the file, or a folder on its way, may not be read
    NotRegular,   // a folder, a pipe, a device, a socket
    Failed,       // any other error of the file system (see the text)
};

struct FileProbe
{
    FileState state = FileState::Failed;
    qint64 size = 0;
    QString error; // the system's own text, for a second line
};

// Looks at the path without opening anything that could block (a pipe, a device).
FileProbe probeFile(const QString &path);

struct FileContents
{
    FileState state = FileState::Failed;
    bool tooLarge = false; // a regular file of more than the limit: nothing read
    qint64 size = 0;
    QByteArray data;
    QString error; // the system's own text, for a second line
};

// Reads a whole file of at most maxBytes, only when it is a regular file. The file is opened without
// waiting and looked at through the opened descriptor, so a pipe, a device or a file swapped for one
// between the look and the read is refused at once instead of blocking the program.
FileContents readRegularFile(const QString &path, qint64 maxBytes);

} // namespace velmora
