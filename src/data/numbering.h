#pragma once

#include <QString>
#include <QVariantMap>

namespace velmora {

class Database;

// One draw of a document or record number: the upsert that takes the day's next sequence value (with
// its values) and the number made of that value. NextBillNumber runs it on its own; a save sends it
// with the other statements of its first batch.
struct NumberDraw
{
    QString sql;
    QVariantMap params;
    QString prefix;
    QString day;

    // prefix + "yyMMdd" + the sequence value, at least five digits.
    QString numberOf(qlonglong seqn) const;
};
// `count` numbers at once: the statement returns the last sequence value; the numbers are the count
// values up to it, in order (what count draws one after another give).
NumberDraw billNumberDraw(const QString &codeText, const QString &kindName, const QString &prefix, int count = 1);

// Next document or record number: prefix + today's "yyMMdd" + the day's sequence, at least five digits.
// One upsert statement, so two clients can never draw the same number; runs inside the caller's
// transaction (a rollback gives the number back).
QString NextBillNumber(Database &db, const QString &codeText, const QString &kindName, const QString &prefix);

} // namespace velmora
