#pragma once

#include "documents/document_import.h"

#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

namespace velmora {
class Session;
struct Document;
} // namespace velmora

namespace velmora::cli {

// The document commands of velmora-cli, on an entered account set. Each returns the exit code.

struct ImportCommandOptions
{
    // Called for every document of the file before anything is saved; throws to refuse the import.
    std::function<void(const Document &)> authorize;
    // Documents per transaction; 0 for the engine's (importGroupSize).
    int groupSize = 0;
    // Documents done and lines per second on err, overwritten in place (when err is a terminal).
    bool showProgress = false;
};

// import FILE.json: saves the documents in file order through the forms' save path, many to a
// transaction, and prints each saved document's number on its own line once its transaction has
// committed. A refused document is reported on err by its position with the reason (the stock question
// of a sales bill, answered No unless answerYes); the others are still saved. Exit code 1 when any
// document was refused or the file was not understood.
int importCommand(Session &s, const QString &file, bool answerYes, QTextStream &out, QTextStream &err,
                  const ImportCommandOptions &options = {});

// delete ID...: deletes the documents as the browser does, all in one transaction.
int deleteCommand(Session &s, const QStringList &ids, QTextStream &out, QTextStream &err);

// check: prints every finding of the integrity check; exit code 1 when there is any.
int checkCommand(Session &s, QTextStream &out, QTextStream &err);

// demo CODE: creates the account set CODE in s.AppDir, enters it and fills it with a small shop's half
// year through the save path. The operator is s.CurrentOperator, or the super user when none is set.
int demoCommand(Session &s, const QString &code, QTextStream &out, QTextStream &err);

} // namespace velmora::cli
