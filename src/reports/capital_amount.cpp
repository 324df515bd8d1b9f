#include "reports/capital_amount.h"

#include <cmath>

namespace velmora {

namespace {

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Unit number k (1..13) is Units[k - 1]; the last digit of the integer part always gets 元 (13).
const QString Units = QStringLiteral("万仟佰拾亿仟佰拾万仟佰拾元");
constexpr qint64 MaxIntegerPart = 2147483647;

const QChar Zero = QChar(0x96F6); // 零
const QChar Yuan = QChar(0x5143); // 元
const QChar Wan = QChar(0x4E07);  // 万
const QChar Yi = QChar(0x4EBF);   // 亿

bool isSectionUnit(QChar u)
{
    return u == Yuan || u == Wan || u == Yi;
}

QChar lastOf(const QString &s)
{
    return s.isEmpty() ? QChar() : s.back();
}

// Step through the digits of the integer part, writing each with its unit and collapsing zeros.
QString integerText(qint64 integerPart)
{
    const QString digits = QString::number(integerPart);
    const int n = int(digits.size());
    QString r;
    QString previous; // the capital written for the previous digit (empty when it was dropped)
    for (int i = 1; i <= n; ++i) {
        const int d = digits[i - 1].digitValue();
        QString c(Digits[d]);
        QString u(Units[13 - n + i - 1]);
        const QChar unit = u[0];
        QChar last = lastOf(r);
        if (d == 0 && (last == Zero || previous == QString(Zero) || isSectionUnit(unit)))
            c.clear();
        if (d == 0 && !isSectionUnit(unit))
            u.clear();
        if (isSectionUnit(unit) && last == Zero && d == 0) {
            r.chop(1);
            last = lastOf(r);
            // 万 directly after 亿 says nothing ("壹亿零壹万" needs no 万 for a zero group). 元 stays:
            // a bill must read 壹万元整, not 壹万整.
            if (unit == Wan && last == Yi)
                u.clear();
        }
        r += c + u;
        previous = c;
    }
    // An integer part of 0 leaves only "元".
    if (r.size() <= 1)
        r.clear();
    return r;
}

QString capitalText(double amount, const QString &shownAs)
{
    if (!std::isfinite(amount))
        throw CapitalAmountError(QStringLiteral("“%1”不是有效的金额！").arg(shownAs));
    const QString sign = amount < 0 ? QStringLiteral("负") : QString();
    const double value = std::fabs(amount);
    if (value > double(MaxIntegerPart) + 1.0)
        throw CapitalAmountError(QStringLiteral("金额 %1 太大，整数部分不能大于2147483647！").arg(shownAs));
    qint64 integerPart = qint64(std::floor(value));
    // Default rounding mode: to nearest, halves to even (0.125 → 12 fen).
    qint64 fen = qint64(std::nearbyint((value - double(integerPart)) * 100.0));
    if (fen >= 100) {
        integerPart += fen / 100;
        fen %= 100;
    }
    if (integerPart > MaxIntegerPart)
        throw CapitalAmountError(QStringLiteral("金额 %1 太大，整数部分不能大于2147483647！").arg(shownAs));
    if (integerPart == 0 && fen == 0)
        return QStringLiteral("零元整");

    QString r = integerText(integerPart);
    if (fen < 10) {
        if (fen == 0)
            r += QStringLiteral("整");
        else
            r += QString(Zero) + Digits[int(fen)] + QStringLiteral("分");
    } else {
        const int jiao = int(fen / 10);
        const int fenDigit = int(fen % 10);
        r += QString(Digits[jiao]) + QStringLiteral("角");
        if (fenDigit != 0)
            r += QString(Digits[fenDigit]) + QStringLiteral("分");
    }
    return sign + r;
}

} // namespace

QString CapitalAmountText(double amount)
{
    return capitalText(amount, QString::number(amount, 'g', 15));
}

QString CapitalAmountText(const QString &amountText)
{
    bool ok = false;
    const QString t = amountText.trimmed();
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw CapitalAmountError(QStringLiteral("“%1”不是有效的金额！").arg(amountText));
    return capitalText(v, t);
}

} // namespace velmora
