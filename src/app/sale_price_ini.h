#pragma once

#include <QString>

namespace velmora {

class Session;

// Older versions kept the last selling prices in ph.ini of the program folder, one section per customer
// name and one key per goods name. When an account set is first opened from this folder (on this
// computer), those prices are taken over into the account set: entries whose customer or goods the
// account set does not know, and values that are no number, are skipped and counted; a price the
// account set already remembers is kept. ph.ini itself is never written again; it stays as it is, as a
// backup. A ph.ini that cannot be read is left alone and reported, and taken over on a later opening
// once it can be read.
struct SalePriceTakeOver
{
    enum class Outcome { AlreadyDone, NoFile, TakenOver, Unreadable };
    Outcome outcome = Outcome::AlreadyDone;
    int takenOver = 0; // prices written into the account set
    int skipped = 0;   // entries of unknown customers or goods, or no number
    int kept = 0;      // entries for which the account set already remembered a price

    // What to tell the user; empty when there is nothing to say.
    QString notice(const QString &iniPath) const;
};

// Runs on an entered account set whose lookup lists are loaded. Database errors are thrown as DbError
// (nothing of the take-over is then kept).
SalePriceTakeOver takeOverSalePriceIni(Session &s);

} // namespace velmora
