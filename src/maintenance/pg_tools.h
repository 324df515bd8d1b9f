#pragma once

#include "data/database.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

// The PostgreSQL client programs (pg_dump, pg_restore) that copies of a server account set are made
// with. A dump can only be made by a pg_dump at least as new as the server, so the tool is looked for
// first where the server's own version keeps its programs.

// The server's major version (15 for 15.4).
int postgresMajorVersion(Database &db);

// The folders searched for a client program of the given server version, in order: configuredDir
// ([DataSource] pgbin of config.ini, when set), the environment variable VELMORA_PG_BIN, the folder of
// that version's programs (/usr/lib/postgresql/<major>/bin, C:/Program Files/PostgreSQL/<major>/bin),
// then every folder of PATH.
QStringList pgToolFolders(int serverMajor, const QString &configuredDir);

// The full path of a client program ("pg_dump", "pg_restore") whose major version is at least
// serverMajor. Throws UserError naming the folders searched when there is none.
QString findPgTool(const QString &name, int serverMajor, const QString &configuredDir);

// Called while a program runs, about ten times a second, so a window can keep painting.
using ToolTick = std::function<void()>;

// Runs a client program with the connection options of the server (host, port, user; the password
// from libpq's own sources, never a prompt) followed by args. Returns its standard output; throws
// UserError with what the program wrote to its error output when it fails.
QByteArray runPgTool(const QString &program, const ConnectionSettings &server, const QStringList &args, const ToolTick &tick = {});
// The same without connection options (pg_restore --list of a file).
QByteArray runTool(const QString &program, const QStringList &args, const ToolTick &tick = {});

} // namespace velmora
