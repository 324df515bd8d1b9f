/*
 * Checks barcode texts for the goods catalogue: barcodeProblem rejects empty, too long or
 * unprintable codes, sorts the rest with barcodeKindOf, and verifies the EAN check digit with
 * eanCheckDigit.
 */
#include "data/barcode_rules.h"

namespace velmora {

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

int eanCheckDigit(const QString &body)
{
    if ((body.size() != 12 && body.size() != 7) || !allDigits(body))
        return -1;
    // Weights 3 and 1 alternate from the digit next to the check digit.
    int sum = 0;
    // Position i counts from the right: body 1234567 gives 7·3+6+5·3+4+3·3+2+1·3 = 60, so the
    // check digit is (10-0)%10 = 0 and the EAN-8 code is 12345670.
    for (int i = 0; i < body.size(); ++i) {
        const int digit = body.at(body.size() - 1 - i).digitValue();
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

BarcodeKind barcodeKindOf(const QString &code)
{
    if (allDigits(code) && code.size() == 13)
        return BarcodeKind::Ean13;
    if (allDigits(code) && code.size() == 8)
        return BarcodeKind::Ean8;
    return BarcodeKind::Code128;
}

QString barcodeProblem(const QString &code)
{
    if (code.isEmpty())
        return QStringLiteral("条码为空");
    if (code.size() > maxBarcodeLength)
        return QStringLiteral("条码“%1”太长（最多 %2 个字符）").arg(code).arg(maxBarcodeLength);
    for (QChar c : code) {
        // Control characters, the space, DEL and anything outside ASCII are refused.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return QStringLiteral("条码“%1”含有不能印成条码的字符（只可用字母、数字和符号，不含空格）").arg(code);
    }
    const BarcodeKind kind = barcodeKindOf(code);
    if (kind == BarcodeKind::Ean13 || kind == BarcodeKind::Ean8) {
        // Only all-digit codes of 13 or 8 digits are checked; a 12-digit code is Code 128 and has
        // no check digit.
        const int expected = eanCheckDigit(code.left(code.size() - 1));
        if (code.back().digitValue() != expected)
            return QStringLiteral("条码“%1”的校验位错误（%2 位商品条码的最后一位应为 %3）").arg(code).arg(code.size()).arg(expected);
    }
    return QString();
}

} // namespace velmora
