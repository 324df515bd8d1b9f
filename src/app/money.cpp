#include "app/money.h"

#include <QLocale>
#include <cmath>

namespace velmora::money {

namespace {

using Int = __int128;

// A decimal number: mantissa × 10^-scale.
struct Decimal
{
    Int mantissa = 0;
    int scale = 0;
};

Int pow10(int n)
{
    Int p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The shortest decimal text that reads back as the double, as a Decimal (at most 17 significant
// digits). Values must be below 10^17 in absolute value; callers keep to that.
Decimal decimalOf(double value)
{
    Decimal d;
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    bool negative = false;
    bool fraction = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('-'))
            negative = true;
        else if (c == QLatin1Char('.'))
            fraction = true;
        else if (c.isDigit()) {
            d.mantissa = d.mantissa * 10 + (c.unicode() - '0');
            if (fraction)
                ++d.scale;
        }
    }
    if (negative)
        d.mantissa = -d.mantissa;
    return d;
}

// Rounded half away from zero to places decimals.
Decimal rounded(Decimal d, int places)
{
    // Far more decimals than wanted: the value (below 10^35) rounds to zero.
    if (d.scale - places > 36)
        return Decimal{0, places};
    if (d.scale <= places) {
        d.mantissa *= pow10(places - d.scale);
        d.scale = places;
        return d;
    }
    const Int divisor = pow10(d.scale - places);
    const bool negative = d.mantissa < 0;
    Int magnitude = negative ? -d.mantissa : d.mantissa;
    Int q = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor)
        ++q;
    d.mantissa = negative ? -q : q;
    d.scale = places;
    return d;
}

QString textOf(const Decimal &d)
{
    const bool negative = d.mantissa < 0;
    Int magnitude = negative ? -d.mantissa : d.mantissa;
    QString digits;
    do {
        digits.prepend(QChar(char('0' + int(magnitude % 10))));
        magnitude /= 10;
    } while (magnitude > 0);
    if (d.scale > 0) {
        while (digits.size() <= d.scale)
            digits.prepend(QLatin1Char('0'));
        digits.insert(digits.size() - d.scale, QLatin1Char('.'));
    }
    // No "-0.00": a value that rounds to zero has no sign.
    if (negative && d.mantissa != 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

// The same without trailing zeros after the point (and without the point when nothing follows).
QString shortTextOf(const Decimal &d)
{
    QString text = textOf(d);
    if (d.scale > 0) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// Beyond this the decimal digits of a double no longer fit the arithmetic; such values are out of
// range anyway and are rounded as binary numbers.
constexpr double DecimalSpan = 1e17;

bool decimalFits(double value)
{
    return std::isfinite(value) && std::fabs(value) < DecimalSpan;
}

} // namespace

bool inRange(double value)
{
    return std::isfinite(value) && std::fabs(value) < Limit;
}

QString outOfRangeText(const QString &what, const QString &text)
{
    return QStringLiteral("【%1】的“%2”超出允许的范围（绝对值须小于 1000000000000）").arg(what, text);
}

double roundHalfUp(double value, int places)
{
    if (!decimalFits(value))
        return value;
    return roundedText(value, places).toDouble();
}

QString roundedText(double value, int places)
{
    if (!decimalFits(value))
        return QString::number(value, 'f', places);
    return textOf(rounded(decimalOf(value), places));
}

bool hasCents(double value)
{
    return std::isfinite(value) && std::fabs(value) < CentsSpan;
}

qint64 toCents(double value)
{
    // Below 2^40 cents the binary product is within 2^-11 of the decimal one: away from a half cent
    // it rounds as the decimal value does. A near tie takes the decimal path, as 1.005 must.
    const double scaled = value * 100;
    if (std::fabs(scaled) < 1099511627776.0) {
        const double whole = std::floor(scaled);
        const double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-3)
            return qint64(fraction > 0.5 ? whole + 1 : whole);
    }
    return qint64(rounded(decimalOf(value), 2).mantissa);
}

QString centsText(qint64 cents)
{
    return shortTextOf(Decimal{cents, 2});
}

double toCentValue(double value)
{
    return hasCents(value) ? double(toCents(value)) / 100 : value;
}

void CentSum::addFigure(double value)
{
    if (hasCents(value))
        m_cents += toCents(value);
    else {
        m_exact = false;
        m_outside += value;
    }
}

double CentSum::value() const
{
    return double(m_cents) / 100 + m_outside;
}

QString CentSum::text() const
{
    return m_exact ? shortTextOf(Decimal{m_cents, 2}) : QString::number(value(), 'g', 15);
}

QString lineAmount(double quantity, double unitPrice)
{
    if (!decimalFits(quantity) || !decimalFits(unitPrice) || !decimalFits(quantity * unitPrice))
        return roundedText(quantity * unitPrice, 2);
    const Decimal q = decimalOf(quantity);
    const Decimal p = decimalOf(unitPrice);
    // Two values below 10^17 with at most 17 significant digits each: the product fits 128 bits.
    return textOf(rounded(Decimal{q.mantissa * p.mantissa, q.scale + p.scale}, 2));
}

} // namespace velmora::money
