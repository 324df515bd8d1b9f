#pragma once

#include "documents/demo_data.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace velmora {

class Session;

// Documents read from JSON: {"documents":[{"kind":2001,"date":"2026-03-01","partner":…,"lines":[…]}]}.
// Header fields: kind, date, id (to modify a stored document), partner, handler, voucher, purpose, remark,
// settled, type, amount, and for stock adjustments warehouse and reason. Line fields: goods, unit, warehouse, from and to (transfers), qty,
// price, remark, cost. Numbers may be written as JSON numbers or as text.

// An import file, understood as a whole before anything is saved: every document is read and checked
// (readDocument) first, so a file with a fault anywhere saves nothing. The file is kept as its bytes and
// the byte range of each document; a document is parsed when it is read, so a large file is never held
// as one parsed tree nor as Document values all at once.
class ImportFile
{
public:
    // False, with error() set, when the file is not understood; error() names the first document at
    // fault and why.
    bool load(const QByteArray &json);
    QString error() const { return m_error; }

    int documentCount() const { return int(m_ranges.size()); }
    // The document at position i (0-based), read again from the file.
    Document document(int i) const;
    // Lines of all documents (for progress and rates).
    qint64 lineCount() const { return m_lines; }

private:
    QByteArray m_json;
    QList<QPair<qsizetype, qsizetype>> m_ranges;
    QString m_error;
    qint64 m_lines = 0;
};

// Reads one document of an import file; `position` (1-based) names it in the refusal. Every check of a
// single document's fields lives here. Returns the refusal, or an empty text when the document was read.
QString readDocument(const QJsonValue &value, int position, Document &out);

struct ParsedDocuments
{
    QList<Document> documents;
    QString error; // empty when the whole file was understood
};
// The whole file as Document values (small files: tests, rights checks).
ParsedDocuments parseDocumentsJson(const QByteArray &json);

struct ImportResult
{
    bool ok = false;
    bool skipped = false; // its reference ("ref") was imported before: nothing saved, id is that document
    QString id;
    QString message; // why the document was refused: its check, stock question or save failure
};

// Saves one document as its form would: empty cost cells of bills filled from the stock, new names made
// pending, the kind's check, the sales bill's stock questions (answered Yes only when answerYes), and the
// save (new without an id, otherwise over the stored document). A refused document leaves no pending
// names behind. Inside an open transaction (an import's group) the save is a savepoint of it.
ImportResult importDocument(Session &s, Document &doc, bool answerYes, const SaveOptions &options = {});

// What an import reports, in file order. Numbers and refusals of a group of documents are reported only
// after the group's transaction has committed, so every number reported is stored.
struct ImportSink
{
    std::function<void(int position, const QString &id)> saved; // position is 1-based
    std::function<void(int position, const QString &why)> refused;
    // A document whose reference ("ref") is stored already: nothing saved; `note` names the stored one.
    std::function<void(int position, const QString &id, const QString &note)> skipped;
    // After each committed group: documents done so far, lines saved so far.
    std::function<void(int done, qint64 lines)> progress;
};

struct ImportSummary
{
    int saved = 0;
    int refused = 0;
    int skipped = 0;      // documents whose reference was imported before
    int notAttempted = 0; // after a group could not be committed, the rest of the file
    qint64 lines = 0;
};

// Documents saved per transaction by an import, per engine (importGroupSize). Larger groups commit less
// often: on SQLite each commit writes every page its documents touched (line, stock and summary indexes
// at random) to the log, and the checkpoint writes them once more into the file, so the medium data set
// wrote 2.75 GB for a 65 MB account set with 200 per group, 0.78 GB with 1,000 and 0.24 GB with 5,000
// (every commit as durable as before); a group takes seconds, well inside the time another client waits
// for the database. On PostgreSQL every document is a subtransaction that holds a lock on its own
// transaction id until the group ends, and the server's lock table is shared by all its sessions
// (max_locks_per_transaction x max_connections, 3,200 slots with 50 connections): 5,000 per group ran
// out of it ("out of shared memory"), so the server keeps 1,000. A group whose commit fails is reported
// whole and can be imported again.
inline constexpr int kSqliteImportGroupSize = 5000;
inline constexpr int kServerImportGroupSize = 1000;
int importGroupSize(const Database &db);
// A group also ends after this long (the document under way is finished first), so that an import of
// thousands of bills (seconds each group, more under 移动加权平均) never keeps other clients' saves out
// for more than a second or so; on SQLite the next group then waits kImportYieldMilliseconds, long
// enough for a waiting client's next look at the lock.
inline constexpr int kImportGroupMilliseconds = 1000;
inline constexpr int kImportYieldMilliseconds = 120;

// Saves the documents of the file in order through importDocument, `groupSize` documents per
// transaction or what was saved within `groupMilliseconds` (a negative value: no time limit) per
// transaction (each document a savepoint of it, so a refused document takes nothing else with it). When
// a group cannot be committed (disk full, the server gone), its documents are reported refused with the
// reason and the import stops; nothing of that group is stored and the lists forget its new names.
// When the group collides with another client's transaction (deadlock, serialization failure), the whole
// group is rolled back and saved again from its start, from then on one document per transaction (each
// retried on its own): a collision is never retried inside a savepoint.
ImportSummary importDocuments(Session &s, const ImportFile &file, bool answerYes, const ImportSink &sink, int groupSize = 0,
                              const SaveOptions &options = {}, int groupMilliseconds = kImportGroupMilliseconds);

// Fills an open, empty account set with the planned documents through the same save path, numbering
// each on its trade date, then sorts the goods into their categories. progress(saved) is called after
// every document. Returns how many documents were saved; throws UserError when one is refused.
int fillPlannedAccountSet(Session &s, const PlanScale &scale, const std::function<void(int)> &progress = {});

} // namespace velmora
