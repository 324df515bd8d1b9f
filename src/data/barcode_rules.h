#pragma once

#include <QString>

namespace velmora {

// What a barcode text is, and whether the goods catalogue may keep it. All digits of length 13 or 8 are
// read as EAN-13 or EAN-8 and must carry the right check digit (a scanner reading a misprinted or mistyped
// code would otherwise find nothing, or the wrong goods); any other printable ASCII text without spaces is
// a shop's own code, printed as Code 128.
enum class BarcodeKind { Ean13, Ean8, Code128, Qr };

// The check digit of an EAN body (12 digits for EAN-13, 7 for EAN-8); -1 when body is no such body.
int eanCheckDigit(const QString &body);

// The kind a stored code is printed as (Ean13, Ean8 or Code128).
BarcodeKind barcodeKindOf(const QString &code);

// Why a code cannot be kept (the message a user reads), or an empty text when it can.
QString barcodeProblem(const QString &code);

// The longest code the catalogue keeps.
constexpr int maxBarcodeLength = 40;

} // namespace velmora
