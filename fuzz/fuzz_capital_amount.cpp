// The capital-amount conversion on any text, and the money rounding on any double.

#include "app/money.h"
#include "reports/capital_amount.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QString capital = velmora::CapitalAmountText(text);
        if (capital.isEmpty())
            __builtin_trap();
    } catch (const velmora::CapitalAmountError &) {
        // Refused with its message: not a number, or too large to write.
    }
    if (size >= sizeof(double)) {
        double v;
        std::memcpy(&v, data, sizeof v);
        const QString rounded = velmora::money::roundedText(v, 2);
        if (std::isfinite(v) && std::fabs(v) < 1e15) {
            // The rounded value is within half a cent of the value and has exactly two decimals.
            if (std::fabs(rounded.toDouble() - v) > 0.005 + std::fabs(v) * 1e-15 || rounded.indexOf(QLatin1Char('.')) != rounded.size() - 3)
                __builtin_trap();
        }
        try {
            velmora::CapitalAmountText(v);
        } catch (const velmora::CapitalAmountError &) {
        }
    }
    return 0;
}
