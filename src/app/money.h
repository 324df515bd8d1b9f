#pragma once

#include <QString>

namespace velmora::money {

// Amounts, quantities and unit prices lie below this in absolute value: beyond it a double no longer
// holds every cent, and no shop's bill comes near it.
constexpr double Limit = 1e12;
bool inRange(double value);
// "【what】的“text”超出允许的范围…" for a value outside the range.
QString outOfRangeText(const QString &what, const QString &text);

// The value rounded half up (away from zero) to the given decimals on its decimal value: the shortest
// decimal text that reads back as the double is rounded, not the binary fraction, so 2.675 gives 2.68
// and 1.005 gives 1.01 as a shop expects.
double roundHalfUp(double value, int places);
// The same, as text with exactly that many decimals ("1.01", "-0.50").
QString roundedText(double value, int places);

// A line amount: quantity × unit price computed exactly on their decimal values, rounded half up to
// the cent, as text with two decimals.
QString lineAmount(double quantity, double unitPrice);

} // namespace velmora::money
