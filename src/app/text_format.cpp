/*
 * Converts dates and numbers to and from the program's text forms, and finds characters that
 * cannot be stored. All of these functions are free and keep no state.
 */
#include "app/text_format.h"

#include "app/money.h"

#include <cmath>

namespace velmora {

QString formatDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QDate parseDate(const QString &text)
{
    // Surrounding spaces are trimmed; any other deviation from the format gives an invalid date.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

QString formatAmount(double value)
{
    return money::roundedText(value, 2);
}

QString formatNumber(double value)
{
    // Zero, including -0.0, which compares equal to it, gives "0". NaN and infinities are passed
    // to QString::number as they are.
    if (value == 0.0 || !std::isfinite(value))
        return value == 0.0 ? QStringLiteral("0") : QString::number(value);
    // Sums of many amounts carry binary noise far below a cent (-38183.27 summed up can come out as
    // -38183.26999999993, which 15 digits show as -38183.2699999999). Figures are kept to 7 decimals
    // everywhere (unit costs use 6), so round there before choosing the shortest form.
    if (std::abs(value) < 1e8) {
        // Example: -38183.26999999993 × 1e7 rounds to -381832700000, which divides back to
        // -38183.27. The 1e8 limit keeps value × 1e7 below 1e15, where a double still holds every
        // integer exactly.
        value = std::round(value * 1e7) / 1e7;
        // A value such as 1e-9 rounds to zero here; returning "0" avoids printing "-0".
        if (value == 0.0)
            return QStringLiteral("0");
    }
    return QString::number(value, 'g', 15);
}

QString groupThousands(const QString &number)
{
    const qsizetype sign = number.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = number.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = number.size();
    // Any non-digit in the integer part returns the text unchanged. An empty text passes through
    // as it is.
    for (qsizetype i = sign; i < end; ++i) {
        if (!number.at(i).isDigit())
            return number;
    }
    QString grouped = number;
    // Commas are inserted from the right, so earlier positions stay valid. Example "-1234567.5":
    // sign 1, end 8, commas go at 5 and then at 2, giving "-1,234,567.5". The loop condition at >
    // sign keeps a comma from following the "-".
    for (qsizetype at = end - 3; at > sign; at -= 3)
        grouped.insert(at, QLatin1Char(','));
    return grouped;
}

double parseNumber(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    // Commas are removed wherever they are, so "1,2,3" reads as 123.
    t.remove(QLatin1Char(','));
    bool good = false;
    const double v = t.toDouble(&good);
    // A result that is not finite counts as a failure and gives 0.
    good = good && std::isfinite(v);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

QString unstorableCharacter(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull())
            return QStringLiteral("U+0000");
        // A valid surrogate pair is skipped as one character. Any other surrogate is unpaired and
        // is reported as four upper-case hex digits.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("U+%1（不成对的代理项）")
                .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QString();
}

} // namespace velmora
