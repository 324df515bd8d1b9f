#pragma once

#include <QString>

namespace velmora {

class Database;

// Next document or record number: prefix + today's "yyMMdd" + the day's sequence, at least five digits.
// One upsert statement, so two clients can never draw the same number; runs inside the caller's
// transaction (a rollback gives the number back).
QString NextBillNumber(Database &db, const QString &codeText, const QString &kindName, const QString &prefix);

} // namespace velmora
