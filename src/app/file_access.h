#pragma once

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

} // namespace velmora
