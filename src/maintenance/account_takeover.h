#pragma once

#include "app/config.h"
#include "maintenance/database_copy.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Taking account sets over from a build or portable folder into the data folder of an installed
// program. A program run from such a folder records the folder for its user; the installed program
// offers, once per folder, to copy the account sets listed there. The originals are never moved or
// changed: each set is copied consistently (also while the old program has it open), checked and
// compared with the original before it is listed in the new data folder.

// Where the folders are recorded: velmora/program-folders in the user's configuration folder
// (XDG_CONFIG_HOME, normally ~/.config).
QString programFoldersRecordPath();
// Adds appDir to the record (once). A record that cannot be written is no reason to stop the program:
// returns false then.
bool recordProgramFolder(const QString &appDir);
QStringList recordedProgramFolders();

struct TakeOverOffer
{
    QString folder;              // the earlier folder, ending with "/"
    QList<AccountSetEntry> sets; // its SQLite account sets whose files exist
    QStringList files;           // the account-set files, in the order of sets
};

// The recorded folders other than appDir, not yet answered in appDir's config.ini, that list account
// sets with files.
QList<TakeOverOffer> pendingTakeOvers(const QString &appDir);

// The question shown for one offer.
QString takeOverQuestion(const TakeOverOffer &offer, const QString &appDir);

struct TakeOverResult
{
    QStringList copied; // "001 默认账套", and the new code where the old one was taken
    QStringList failed; // "002 分店：why"
    // What the user is told afterwards.
    QString text(const QString &appDir) const;
};

// Copies every account set of the offer into appDir/data/ and lists it in appDir's config.ini. A code
// already used in appDir gets the next free code. A set whose copy fails its check is left out (and its
// partial file removed); the others still go.
TakeOverResult takeOverAccountSets(const QString &appDir, const TakeOverOffer &offer, const CopyProgress &progress = {});

// Records in appDir's config.ini that the offer of folder was answered, so it is not asked again.
void markTakeOverAnswered(const QString &appDir, const QString &folder);

} // namespace velmora
