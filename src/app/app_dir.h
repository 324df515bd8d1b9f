#pragma once

#include <QString>

namespace velmora {

// The data folder (AppDir): config.ini, grid.ini, ph.ini, data/ (account sets, the template, backups)
// and reports/, always ending with "/".
//
// The rule, in this order: the --dir option; the environment variable VELMORA_HOME; for an installed
// program the user's own data folder (XDG data home); otherwise the folder of the program itself (a
// build folder or an unpacked portable copy keeps everything beside itself). Whether the program's
// folder can be written plays no part: root can write /usr/bin, and an installed program must still
// never write there.

// Where the chosen folder came from.
enum class AppDirSource {
    Option,        // --dir
    Environment,   // VELMORA_HOME
    UserData,      // an installed program: the user's data folder
    ProgramFolder, // a build or portable folder
};

struct AppDirChoice
{
    QString dir; // as given, not yet made absolute
    AppDirSource source = AppDirSource::ProgramFolder;
};

// The rule alone, on given facts (no file is looked at).
AppDirChoice chooseAppDir(const QString &dirOption, const QString &homeVariable, const QString &programDir, bool installed,
                          const QString &userDataDir);

// Whether the program in programDir is an installed copy: its folder is a system program folder
// (/usr/bin, /usr/local/bin, /bin), the bin/ of the prefix the program was built for, or a bin/ whose
// parent holds the installed files of the program (share/velmora/).
bool isInstalledProgramDir(const QString &programDir);

// The user's data folder of an installed program (XDG data home + "/velmora").
QString userDataDir();

// The folder chosen for this run, made absolute and ending with "/"; the folder and its data/ are
// created. Throws UserError when that fails. programDir empty: the folder of the running program.
AppDirChoice resolveAppDir(const QString &dirOption = QString(), const QString &programDir = QString());
// resolveAppDir(...).dir.
QString computeAppDir(const QString &dirOption = QString(), const QString &programDir = QString());

// The path with "/" at its end (native separators turned into "/").
QString withTrailingSlash(const QString &path);

// Whether files can be created in the folder (tried, not guessed from permission bits).
bool isWritableDir(const QString &path);

// The version of the program (the project's version, as the package carries it).
QString programVersion();

} // namespace velmora
