#pragma once

#include <QString>

namespace velmora {

// The folder of config.ini, grid.ini, ph.ini, data/ (account sets, the template) and reports/,
// always ending with "/". Chosen in this order: the --dir option; the environment variable
// VELMORA_HOME; the program's own folder when it is writable (an unpacked copy keeps everything
// beside itself); otherwise the per-user data folder (an installed copy under /usr or
// "Program Files"). The folder and its data/ are created; throws UserError when that fails.
// programDir empty: the folder of the running program.
QString computeAppDir(const QString &dirOption = QString(), const QString &programDir = QString());

// The path with "/" at its end (native separators turned into "/").
QString withTrailingSlash(const QString &path);

// Whether files can be created in the folder (tried, not guessed from permission bits).
bool isWritableDir(const QString &path);

} // namespace velmora
