// Build-time generator of the pinyin table compiled into velmora_core.
//
// Reads Unihan lines ("U+XXXX<TAB>kField<TAB>value") on standard input: kMandarin, kHanyuPinyin and
// kXHC1983 from Unihan_Readings.txt, kTotalStrokes and kRSUnicode from Unihan_IRGSources.txt.
// Writes one C++ source with:
//  - the toneless syllables (ü spelt "v"), sorted;
//  - the distinct reading sets (syllable ids; the first is the preferred reading, from kMandarin);
//  - per Han code point a sort rank and its reading set, reached through a page table with one
//    presence bitmap per 256 code points, so only code points that have readings take space.
//
// Sort ranks follow the Chinese pinyin order of ICU (the collation PostgreSQL uses for "collate
// pinyin"): the unified ideographs U+4E00..U+9FA5 by preferred reading (ü after u, tone 1-4 then
// the neutral tone), then total strokes, then radical and residual strokes; all other Han after
// them by radical and strokes.

#include <QChar>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Reading
{
    QString syllable; // a-z, ü as "v"
    int tone = 5;     // 1-4, 5 for the neutral tone
};

struct HanInfo
{
    QList<Reading> mandarin;
    QList<Reading> others; // kHanyuPinyin, then kXHC1983
    int strokes = 99;
    int radical = 999;
    int simplifiedRadical = 0;
    int residual = 99;
};

bool parseReading(const QString &text, Reading &out)
{
    const QString nfd = text.normalized(QString::NormalizationForm_D).toLower();
    QString syllable;
    int tone = 5;
    for (const QChar c : nfd) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z') {
            syllable += c;
        } else if (u == 0x0304) {
            tone = 1;
        } else if (u == 0x0301) {
            tone = 2;
        } else if (u == 0x030C) {
            tone = 3;
        } else if (u == 0x0300) {
            tone = 4;
        } else if (u == 0x0308) {
            if (!syllable.endsWith(QLatin1Char('u')))
                return false;
            syllable.back() = QLatin1Char('v');
        } else if (u == 0x0302) {
            // ê: written e, as input methods do
        } else {
            return false;
        }
    }
    if (syllable.isEmpty())
        return false;
    out = Reading{syllable, tone};
    return true;
}

// "10019.020:tiàn" or "20811.060:háng,xìng" (several separated by spaces); kMandarin is plain words.
QList<Reading> parseField(const QString &field, const QString &value)
{
    QList<Reading> out;
    for (const QString &part : value.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString readings = part;
        if (field != QLatin1String("kMandarin")) {
            const int colon = part.lastIndexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            readings = part.mid(colon + 1);
        }
        for (const QString &r : readings.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Reading reading;
            if (parseReading(r, reading))
                out << reading;
        }
    }
    return out;
}

// Words the ICU order reads differently from their first character's preferred reading; each is
// sorted as one unit under the given reading, with the stroke count of its first character.
struct SortContraction
{
    char32_t first;
    char32_t second;
    const char *reading;
};
const SortContraction kContractions[] = {
    {0x91CD, 0x5E86, "chóng"}, // 重庆
};

// Characters whose place in the ICU order follows another reading than their preferred one.
struct SortReading
{
    char32_t ch;
    const char *reading;
};
const SortReading kSortReadings[] = {
    {0x5452, "fǔ"}, // 呒
};

QString cString(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp < Unihan_Readings.txt Unihan_IRGSources.txt\n", argv[0]);
        return 2;
    }

    std::map<char32_t, HanInfo> han;
    int mandarinLines = 0;
    int strokeLines = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 3 || line[0] != 'U' || line[1] != '+')
            continue;
        const QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
        const QStringList cols = text.split(QLatin1Char('\t'));
        if (cols.size() < 3)
            continue;
        bool ok = false;
        const char32_t cp = cols[0].mid(2).toUInt(&ok, 16);
        if (!ok)
            continue;
        const QString &field = cols[1];
        const QString value = cols[2].trimmed();
        if (field == QLatin1String("kMandarin")) {
            han[cp].mandarin = parseField(field, value);
            ++mandarinLines;
        } else if (field == QLatin1String("kHanyuPinyin") || field == QLatin1String("kXHC1983")) {
            han[cp].others += parseField(field, value);
        } else if (field == QLatin1String("kTotalStrokes")) {
            // Several values: the first is the one used in China.
            han[cp].strokes = value.section(QLatin1Char(' '), 0, 0).toInt();
            ++strokeLines;
        } else if (field == QLatin1String("kRSUnicode")) {
            const QString first = value.section(QLatin1Char(' '), 0, 0);
            const QString radical = first.section(QLatin1Char('.'), 0, 0);
            HanInfo &info = han[cp];
            info.simplifiedRadical = int(radical.count(QLatin1Char('\'')));
            info.radical = QString(radical).remove(QLatin1Char('\'')).toInt();
            info.residual = first.section(QLatin1Char('.'), 1, 1).toInt();
        }
    }
    // A missing or truncated input must fail the build, not produce an empty table.
    if (mandarinLines < 20000 || strokeLines < 20000) {
        std::fprintf(stderr, "pinyin_table_gen: incomplete Unihan input (%d kMandarin, %d kTotalStrokes lines)\n", mandarinLines,
                     strokeLines);
        return 1;
    }

    // Keep only code points that have a reading.
    for (auto it = han.begin(); it != han.end();) {
        if (it->second.mandarin.isEmpty() && it->second.others.isEmpty())
            it = han.erase(it);
        else
            ++it;
    }

    // Compatibility ideographs are canonically equal to a unified one: same rank, readings merged.
    std::map<char32_t, char32_t> canonical;
    for (char32_t cp = 0xF900; cp <= 0x2FA1F; ++cp) {
        if (!((cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x2F800 && cp <= 0x2FA1F)))
            continue;
        if (QChar::decompositionTag(cp) != QChar::Canonical)
            continue;
        const QString d = QChar::decomposition(cp);
        const QList<uint> ucs = d.toUcs4();
        if (ucs.size() == 1 && han.count(ucs[0]))
            canonical[cp] = ucs[0];
    }

    // Matching readings: kMandarin first (the preferred one), then the others; toneless, deduplicated;
    // a reading with ü is also offered spelt with u, as people type it both ways.
    QStringList syllableList;
    QSet<QString> syllableSet;
    std::map<char32_t, QStringList> readings;
    auto addSyllable = [&](QStringList &list, const QString &s) {
        if (!list.contains(s))
            list << s;
        if (!syllableSet.contains(s)) {
            syllableSet.insert(s);
            syllableList << s;
        }
    };
    for (const auto &[cp, info] : han) {
        QStringList list;
        for (const Reading &r : info.mandarin + info.others) {
            addSyllable(list, r.syllable);
            if (r.syllable.contains(QLatin1Char('v')))
                addSyllable(list, QString(r.syllable).replace(QLatin1Char('v'), QLatin1Char('u')));
        }
        readings[cp] = list;
    }
    for (const auto &[compat, target] : canonical) {
        QStringList list = readings[target];
        auto own = han.find(compat);
        if (own != han.end()) {
            for (const QString &s : readings[compat])
                addSyllable(list, s);
        }
        readings[compat] = list;
    }
    std::sort(syllableList.begin(), syllableList.end());
    QHash<QString, int> syllableId;
    for (int i = 0; i < syllableList.size(); ++i)
        syllableId.insert(syllableList[i], i);

    // Sort ranks.
    using Key = std::tuple<int, QString, int, int, int, int, int, int, char32_t>;
    auto pinyinKey = [&](const Reading &r, const HanInfo &info, char32_t cp) {
        QString base = r.syllable;
        const int hasV = base.contains(QLatin1Char('v')) ? 1 : 0;
        base.replace(QLatin1Char('v'), QLatin1Char('u'));
        return Key{0, base, hasV, r.tone, info.strokes, info.radical, info.simplifiedRadical * 1000 + info.residual, 0, cp};
    };
    std::vector<std::pair<Key, char32_t>> order; // second: code point, or 0x110000+i for contraction i
    for (const auto &[cp, info] : han) {
        if (canonical.count(cp))
            continue;
        const bool byReading = cp >= 0x4E00 && cp <= 0x9FA5;
        if (byReading) {
            Reading preferred = info.mandarin.isEmpty() ? info.others.first() : info.mandarin.first();
            for (const SortReading &o : kSortReadings) {
                if (o.ch == cp && !parseReading(QString::fromUtf8(o.reading), preferred)) {
                    std::fprintf(stderr, "pinyin_table_gen: bad sort reading for U+%04X\n", unsigned(cp));
                    return 1;
                }
            }
            order.push_back({pinyinKey(preferred, info, cp), cp});
        } else {
            order.push_back({Key{1, QString(), 0, 0, info.radical, info.simplifiedRadical, info.residual, 0, cp}, cp});
        }
    }
    const int contractionCount = int(std::size(kContractions));
    for (int i = 0; i < contractionCount; ++i) {
        const SortContraction &c = kContractions[i];
        Reading r;
        if (!parseReading(QString::fromUtf8(c.reading), r) || !han.count(c.first)) {
            std::fprintf(stderr, "pinyin_table_gen: bad contraction %d\n", i);
            return 1;
        }
        Key k = pinyinKey(r, han[c.first], c.first);
        std::get<7>(k) = 1; // after the single character with the same key
        order.push_back({k, char32_t(0x110000 + i)});
    }
    std::sort(order.begin(), order.end());
    if (order.size() >= 0xFFFF) {
        std::fprintf(stderr, "pinyin_table_gen: too many code points for 16-bit ranks\n");
        return 1;
    }
    std::map<char32_t, int> rank;
    std::vector<int> contractionRank(size_t(contractionCount), 0);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i].second >= 0x110000)
            contractionRank[order[i].second - 0x110000] = int(i) + 1;
        else
            rank[order[i].second] = int(i) + 1;
    }
    for (const auto &[compat, target] : canonical)
        rank[compat] = rank[target];

    // Distinct reading sets.
    std::map<QList<int>, int> setIndex;
    std::vector<QList<int>> sets;
    std::map<char32_t, int> setOf;
    for (const auto &[cp, list] : readings) {
        QList<int> ids;
        for (const QString &s : list)
            ids << syllableId.value(s);
        auto it = setIndex.find(ids);
        if (it == setIndex.end()) {
            it = setIndex.emplace(ids, int(sets.size())).first;
            sets.push_back(ids);
        }
        setOf[cp] = it->second;
    }
    // The search keys mark reading sets as 0x100 + set, which must stay below the surrogates.
    if (sets.size() >= 0xD800 - 0x100) {
        std::fprintf(stderr, "pinyin_table_gen: too many reading sets\n");
        return 1;
    }

    // Page table over the code points that have readings.
    const char32_t limit = (readings.rbegin()->first | 0xFF) + 1;
    const int pageSlots = int(limit >> 8);
    std::vector<int> pageIndex(size_t(pageSlots), 0xFFFF);
    struct Page
    {
        quint32 bits[8] = {};
        quint32 base = 0;
    };
    std::vector<Page> pages;
    std::vector<quint32> entries;
    for (const auto &[cp, list] : readings) {
        const int slot = int(cp >> 8);
        if (pageIndex[size_t(slot)] == 0xFFFF) {
            pageIndex[size_t(slot)] = int(pages.size());
            Page p;
            p.base = quint32(entries.size());
            pages.push_back(p);
        }
        Page &p = pages[size_t(pageIndex[size_t(slot)])];
        const int low = int(cp & 0xFF);
        p.bits[low >> 5] |= quint32(1) << (low & 31);
        entries.push_back(quint32(rank[cp]) << 16 | quint32(setOf[cp]));
    }

    QString out;
    out += QStringLiteral("// Generated by tools/pinyin/pinyin_table_gen from the Unicode Han database. Do not edit.\n"
                          "#include <cstdint>\n\nnamespace velmora::pinyin::table {\n\n");
    out += QStringLiteral("extern const int syllableCount = %1;\nextern const char *const syllables[] = {\n").arg(syllableList.size());
    for (int i = 0; i < syllableList.size(); ++i)
        out += cString(syllableList[i]) + (i % 12 == 11 ? QStringLiteral(",\n") : QStringLiteral(", "));
    out += QStringLiteral("};\n\n");

    QList<int> setData;
    QList<int> setOffsets;
    for (const QList<int> &s : sets) {
        setOffsets << int(setData.size());
        setData += s;
    }
    setOffsets << int(setData.size());
    auto emitArray = [&out](const QString &decl, const auto &values) {
        out += decl + QStringLiteral(" = {");
        int n = 0;
        for (const auto v : values)
            out += (n++ % 16 == 0 ? QStringLiteral("\n") : QString()) + QString::number(v) + QLatin1Char(',');
        out += QStringLiteral("\n};\n\n");
    };
    emitArray(QStringLiteral("extern const std::uint16_t setOffsets[%1]").arg(setOffsets.size()), setOffsets);
    emitArray(QStringLiteral("extern const std::uint16_t setData[%1]").arg(setData.size()), setData);
    out += QStringLiteral("extern const char32_t codePointLimit = 0x%1;\n").arg(quint32(limit), 0, 16);
    emitArray(QStringLiteral("extern const std::uint16_t pageIndex[%1]").arg(pageIndex.size()), pageIndex);
    // Per page: the eight presence words, then for each word the index of its first entry.
    out += QStringLiteral("extern const std::uint32_t pages[%1][16] = {\n").arg(pages.size());
    for (const Page &p : pages) {
        out += QLatin1Char('{');
        for (quint32 b : p.bits)
            out += QStringLiteral("0x%1,").arg(b, 0, 16);
        quint32 base = p.base;
        for (quint32 b : p.bits) {
            out += QString::number(base) + QLatin1Char(',');
            base += quint32(std::popcount(b));
        }
        out += QStringLiteral("},\n");
    }
    out += QStringLiteral("};\n\n");
    emitArray(QStringLiteral("extern const std::uint32_t entries[%1]").arg(entries.size()), entries);
    out += QStringLiteral("extern const int contractionCount = %1;\nextern const char32_t contractions[][3] = {\n").arg(contractionCount);
    for (int i = 0; i < contractionCount; ++i)
        out += QStringLiteral("{0x%1, 0x%2, %3},\n")
                   .arg(quint32(kContractions[i].first), 0, 16)
                   .arg(quint32(kContractions[i].second), 0, 16)
                   .arg(contractionRank[size_t(i)]);
    out += QStringLiteral("};\n\n} // namespace velmora::pinyin::table\n");

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out.toUtf8()) < 0) {
        std::fprintf(stderr, "pinyin_table_gen: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stdout, "pinyin table: %d code points, %d syllables, %d reading sets, %d pages\n", int(entries.size()),
                 int(syllableList.size()), int(sets.size()), int(pages.size()));
    return 0;
}
