#pragma once

#include "data/db_error.h"

#include <QString>

namespace velmora {

// An amount that cannot be written in capital numerals: a text that is not a number, or an integer
// part above 2147483647. Printing stops with this message rather than print a wrong amount.
class CapitalAmountError : public UserError
{
public:
    using UserError::UserError;
};

// The amount in Chinese capital numerals as bills and cheques write it ("壹佰零伍元伍角",
// "壹万元整", "负壹拾贰元叁角肆分", "零元整"). 元 is written whenever the integer part is not zero.
// Fen are rounded half to even; fen that round up to 100 carry into the yuan (0.999 → 壹元整), and an
// amount that rounds to no fen at all reads "零元整".
QString CapitalAmountText(double amount);
// The text read as a number (surrounding blanks allowed); anything else throws CapitalAmountError.
QString CapitalAmountText(const QString &amountText);

} // namespace velmora
