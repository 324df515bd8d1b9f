#pragma once

#include <QString>
#include <QStringList>
#include <iterator>

namespace velmora {

// Descriptions kept as tables of entries with a `code`: the goods kinds, the money kinds, the document
// kinds, the reports.

// The entry of a code, or nullptr.
template <typename Entries>
auto entryOfCode(const Entries &entries, int code) -> decltype(&*std::begin(entries))
{
    for (const auto &e : entries) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

// The codes of the entries `which` accepts, as "2001,9201,…" for "in (…)"; with none accepted "0", which
// keeps "in (…)" valid SQL and matches no document.
template <typename Entries, typename Which>
QString codeList(const Entries &entries, const Which &which)
{
    QStringList codes;
    for (const auto &e : entries) {
        if (which(e))
            codes << QString::number(e.code);
    }
    return codes.isEmpty() ? QStringLiteral("0") : codes.join(QLatin1Char(','));
}

} // namespace velmora
