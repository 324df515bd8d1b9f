#pragma once

#include <QString>
#include <QtGlobal>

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

// Money figures of reports: taken to whole cents (half up on the decimal value) and written exactly
// in their short form, without trailing zeros ("12.5", "100", "-0.3", "201234567890123.43") — a
// double's 15 significant digits cannot hold the cents of a sum above 10^13.
// Beyond CentsSpan a value is no money a report holds; it stays a plain double.
constexpr double CentsSpan = 1e15;
bool hasCents(double value);  // finite and below CentsSpan
qint64 toCents(double value); // hasCents(value) must hold
QString centsText(qint64 cents);
// The double nearest to the value taken to the cent (the value itself beyond CentsSpan).
double toCentValue(double value);

// An exact sum of money figures, each taken to the cent; a figure beyond CentsSpan makes the sum a
// plain double sum.
class CentSum
{
public:
    void addFigure(double value);
    double value() const;
    QString text() const; // as centsText, or the double sum (15 significant digits) beyond CentsSpan
private:
    __int128 m_cents = 0;
    double m_outside = 0;
    bool m_exact = true;
};

// A line amount: quantity × unit price computed exactly on their decimal values, rounded half up to
// the cent, as text with two decimals.
QString lineAmount(double quantity, double unitPrice);

} // namespace velmora::money
