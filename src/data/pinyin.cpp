#include "data/pinyin.h"

#include <QChar>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

// The table generated at build time from the Unicode Han database (tools/pinyin).
namespace velmora::pinyin::table {
extern const int syllableCount;
extern const char *const syllables[];
extern const std::uint16_t setOffsets[];
extern const std::uint16_t setData[];
extern const char32_t codePointLimit;
extern const std::uint16_t pageIndex[];
extern const std::uint32_t pages[][16];
extern const std::uint32_t entries[];
extern const int contractionCount;
extern const char32_t contractions[][3];
} // namespace velmora::pinyin::table

namespace velmora::pinyin {

namespace {

// Without a POPCNT instruction in the baseline target, std::popcount becomes a library call.
inline std::uint32_t bitCount(std::uint32_t v)
{
    v = v - ((v >> 1) & 0x55555555u);
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    return (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}

// rank << 16 | reading set, or 0 for a code point without readings.
std::uint32_t entryOf(char32_t cp)
{
    if (cp >= table::codePointLimit)
        return 0;
    const std::uint16_t p = table::pageIndex[cp >> 8];
    if (p == 0xFFFF)
        return 0;
    const std::uint32_t *page = table::pages[p];
    const unsigned low = cp & 0xFF;
    const unsigned word = low >> 5;
    const unsigned bit = low & 31;
    if (!((page[word] >> bit) & 1u))
        return 0;
    const std::uint32_t index = page[8 + word] + bitCount(page[word] & ((1u << bit) - 1u));
    return table::entries[index];
}

struct ReadingSet
{
    const std::uint16_t *begin = nullptr;
    const std::uint16_t *end = nullptr;
    bool isEmpty() const { return begin == end; }
};

ReadingSet readingSetOf(std::uint32_t entry)
{
    if (!entry)
        return {};
    const unsigned set = entry & 0xFFFF;
    return {table::setData + table::setOffsets[set], table::setData + table::setOffsets[set + 1]};
}

using CodePoints = QVarLengthArray<char32_t, 64>;

void decode(QStringView text, CodePoints &out)
{
    out.resize(text.size());
    char32_t *o = out.data();
    const QChar *c = text.data();
    const QChar *end = c + text.size();
    while (c != end) {
        if (c->isHighSurrogate() && c + 1 != end && c[1].isLowSurrogate()) {
            *o++ = QChar::surrogateToUcs4(c[0], c[1]);
            c += 2;
        } else {
            *o++ = (c++)->unicode();
        }
    }
    out.resize(o - out.data());
}

void decodeUtf8(const char *s, qsizetype n, CodePoints &out)
{
    out.resize(n);
    char32_t *o = out.data();
    const auto *u = reinterpret_cast<const unsigned char *>(s);
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = u[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        }
        bool ok = extra > 0 && i + extra <= n - 1;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((u[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (u[i + k] & 0x3F);
        }
        if (ok) {
            *o++ = cp;
            i += 1 + extra;
        } else {
            *o++ = 0xFFFD; // a malformed byte reads as the replacement character
            ++i;
        }
    }
    out.resize(o - out.data());
}

// ---- Collation -------------------------------------------------------------------------------

// Primary weight bands, lowest first.
constexpr std::uint32_t kPunctuation = 0x100;          // + position in kPunctuationOrder
constexpr std::uint32_t kOtherPunctuation = 0x1000;    // + code point
constexpr std::uint32_t kDigit = 0x200000;             // + digit value
constexpr std::uint32_t kLatin = 0x200100;             // + letter - 'a'
constexpr std::uint32_t kOtherLatin = 0x210000;        // + code point
constexpr std::uint32_t kHan = 0x300000;               // + rank
constexpr std::uint32_t kHanWithoutReading = 0x320000; // + code point
constexpr std::uint32_t kOtherScript = 0x400000;       // + code point

// Spaces, punctuation and symbols in the order ICU gives them (full-width forms fold onto the
// ASCII ones and differ only at the tertiary level).
constexpr char32_t kPunctuationOrder[] = {
    U'\t',  U'\n',  U'\v',  U'\f',  U'\r',  U' ',   U'_',   0xFE4F, U'-',   0x2013, 0x2014, 0x301C, 0x30FB, U',',   0x3001,
    0xFE51, U';',   U':',   U'!',   U'?',   U'.',   0x2026, 0x3002, 0x00B7, U'\'',  0x2018, 0x2019, U'"',   0x201C, 0x201D,
    U'(',   U')',   U'[',   U']',   U'{',   U'}',   0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E, 0x300F, 0x3010,
    0x3011, 0x3014, 0x3015, 0x00A7, U'@',   U'*',   U'/',   U'\\',  U'&',   U'#',   U'%',   0x2030, 0x2022, 0x3003, 0x203B,
    U'`',   U'^',   0x00B0, 0x2103, 0x2190, 0x2192, 0x2191, 0x2193, U'+',   0x00F7, 0x00D7, U'<',   U'=',   U'>',   U'|',
    U'~',   0x25A0, 0x25A1, 0x25B2, 0x25B3, 0x25CB, 0x25CF, 0x2605, 0x2606, 0x3005, U'$',   0x00A5, 0x2116, 0x3007,
};

struct PunctuationIndex
{
    std::array<std::pair<char32_t, std::uint16_t>, std::size(kPunctuationOrder)> byCodePoint;
    PunctuationIndex()
    {
        for (std::size_t i = 0; i < std::size(kPunctuationOrder); ++i)
            byCodePoint[i] = {kPunctuationOrder[i], std::uint16_t(i)};
        std::sort(byCodePoint.begin(), byCodePoint.end());
    }
    int find(char32_t cp) const
    {
        auto it = std::lower_bound(byCodePoint.begin(), byCodePoint.end(), std::pair<char32_t, std::uint16_t>{cp, 0});
        return it != byCodePoint.end() && it->first == cp ? it->second : -1;
    }
};

const PunctuationIndex &punctuationIndex()
{
    static const PunctuationIndex index;
    return index;
}

// 1-4 for the pinyin tone marks (macron, acute, caron, grave), 0 for any other mark.
int toneOfMark(char16_t mark)
{
    switch (mark) {
    case 0x0304: return 1;
    case 0x0301: return 2;
    case 0x030C: return 3;
    case 0x0300: return 4;
    default: return 0;
    }
}

constexpr std::uint16_t kCommon = 5; // secondary weight of a character without accent

std::uint16_t markWeight(char32_t mark)
{
    return std::uint16_t(kCommon + 8 + (mark & 0x3FFF));
}

struct Element
{
    std::uint32_t primary;
    std::uint16_t secondary; // kCommon for most characters, below it for tone-marked vowels, above for accents
    std::uint8_t tertiary;   // 0 lower case, 2 upper case, +1 for width and compatibility forms
};

using Elements = QVarLengthArray<Element, 64>;

// Appends the collation elements of s[i] (and s[i+1] when the two form one sorting unit); returns
// how many code points were used.
int appendElements(const char32_t *s, qsizetype n, qsizetype i, Elements &out, std::uint8_t extraTertiary = 0, int depth = 0)
{
    const char32_t cp = s[i];
    if (cp < 0x80) {
        if (cp >= 'a' && cp <= 'z')
            out.append({kLatin + (cp - 'a'), kCommon, extraTertiary});
        else if (cp >= 'A' && cp <= 'Z')
            out.append({kLatin + (cp - 'A'), kCommon, std::uint8_t(2 + extraTertiary)});
        else if (cp >= '0' && cp <= '9')
            out.append({kDigit + (cp - '0'), kCommon, extraTertiary});
        else if (const int p = punctuationIndex().find(cp); p >= 0)
            out.append({kPunctuation + std::uint32_t(p), kCommon, extraTertiary});
        return 1; // other control characters are ignored
    }
    if (cp >= 0xFF01 && cp <= 0xFF5E) {
        const char32_t ascii = cp - 0xFEE0;
        appendElements(&ascii, 1, 0, out, std::uint8_t(extraTertiary + 1), depth + 1);
        return 1;
    }
    if (cp == 0x3000) {
        const char32_t space = U' ';
        appendElements(&space, 1, 0, out, std::uint8_t(extraTertiary + 1), depth + 1);
        return 1;
    }
    if (const std::uint32_t entry = entryOf(cp)) {
        std::uint32_t rank = entry >> 16;
        int used = 1;
        if (i + 1 < n) {
            for (int k = 0; k < table::contractionCount; ++k) {
                if (table::contractions[k][0] == cp && table::contractions[k][1] == s[i + 1]) {
                    rank = table::contractions[k][2];
                    used = 2;
                    break;
                }
            }
        }
        out.append({kHan + rank, kCommon, extraTertiary});
        return used;
    }
    if (const int p = punctuationIndex().find(cp); p >= 0) {
        out.append({kPunctuation + std::uint32_t(p), kCommon, extraTertiary});
        return 1;
    }
    if (depth < 4) {
        const QString d = QChar::decomposition(cp);
        if (d.size() == 2 && QChar::decompositionTag(cp) == QChar::Canonical) {
            // Pinyin tone marks on a vowel sort before the plain vowel, in tone order (ā á ǎ à a).
            const char16_t base = d[0].unicode();
            const int tone = toneOfMark(d[1].unicode());
            if (tone && base < 0x80 && std::strchr("aeiouAEIOU", char(base))) {
                const bool upper = base < 'a';
                out.append({kLatin + std::uint32_t(upper ? base - 'A' : base - 'a'), std::uint16_t(tone),
                            std::uint8_t((upper ? 2 : 0) + extraTertiary)});
                return 1;
            }
            if (tone && (base == 0xFC || base == 0xDC)) {
                // ǖ ǘ ǚ ǜ: between u and ü
                const bool upper = base == 0xDC;
                out.append({kLatin + std::uint32_t('u' - 'a'), kCommon, std::uint8_t((upper ? 2 : 0) + extraTertiary)});
                out.append({0, std::uint16_t(markWeight(0x0308) - 5 + tone), 0});
                return 1;
            }
        }
        if (!d.isEmpty()) {
            const std::uint8_t extra = QChar::decompositionTag(cp) == QChar::Canonical ? extraTertiary : std::uint8_t(extraTertiary + 1);
            CodePoints parts;
            decode(d, parts);
            for (qsizetype k = 0; k < parts.size();)
                k += appendElements(parts.data(), parts.size(), k, out, extra, depth + 1);
            return 1;
        }
    }
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: out.append({0, markWeight(cp), 0}); return 1;
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned: return 1;
    case QChar::Number_DecimalDigit: out.append({kDigit + std::uint32_t(QChar::digitValue(cp)), kCommon, extraTertiary}); return 1;
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Number_Other: {
        const std::uint8_t upper = QChar::isUpper(cp) ? 2 : 0;
        const QChar::Script script = QChar::script(cp);
        std::uint32_t primary = kOtherScript + cp;
        if (script == QChar::Script_Latin)
            primary = kOtherLatin + std::uint32_t(QChar::toLower(cp));
        else if (script == QChar::Script_Han)
            primary = kHanWithoutReading + cp;
        else if (upper)
            primary = kOtherScript + QChar::toLower(cp);
        out.append({primary, kCommon, std::uint8_t(upper + extraTertiary)});
        return 1;
    }
    default: out.append({kOtherPunctuation + cp, kCommon, extraTertiary}); return 1;
    }
}

void collationElements(const char32_t *s, qsizetype n, Elements &out)
{
    for (qsizetype i = 0; i < n;)
        i += appendElements(s, n, i, out);
}

bool inContraction(char32_t cp)
{
    for (int k = 0; k < table::contractionCount; ++k) {
        if (table::contractions[k][0] == cp || table::contractions[k][1] == cp)
            return true;
    }
    return false;
}

template <typename Weight>
int compareLevel(const Elements &x, const Elements &y, Weight weight)
{
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < x.size() && weight(x[i]) == 0)
            ++i;
        while (j < y.size() && weight(y[j]) == 0)
            ++j;
        const bool endX = i == x.size();
        const bool endY = j == y.size();
        if (endX || endY)
            return endX == endY ? 0 : (endX ? -1 : 1);
        const std::uint32_t wx = weight(x[i]);
        const std::uint32_t wy = weight(y[j]);
        if (wx != wy)
            return wx < wy ? -1 : 1;
        ++i;
        ++j;
    }
}

// Produces the collation elements of a text one at a time, so that most comparisons, which differ
// in their first characters, never compute the rest.
class ElementStream
{
public:
    ElementStream(const char32_t *s, qsizetype n) : m_s(s), m_n(n) {}
    bool nextPrimary(std::uint32_t &primary)
    {
        for (;;) {
            while (m_pos < m_buffer.size()) {
                const std::uint32_t p = m_buffer[m_pos++].primary;
                if (p) {
                    primary = p;
                    return true;
                }
            }
            if (m_index == m_n)
                return false;
            m_index += appendElements(m_s, m_n, m_index, m_buffer);
        }
    }

private:
    const char32_t *m_s;
    qsizetype m_n;
    qsizetype m_index = 0;
    Elements m_buffer;
    qsizetype m_pos = 0;
};

int compareCodePoints(const CodePoints &wholeA, const CodePoints &wholeB)
{
    // An identical start yields identical elements at every level: compare from the first difference,
    // stepping back over characters that could form one sorting unit with the next.
    qsizetype start = 0;
    const qsizetype common = std::min(wholeA.size(), wholeB.size());
    while (start < common && wholeA[start] == wholeB[start])
        ++start;
    if (start == wholeA.size() && start == wholeB.size())
        return 0;
    while (start > 0 && inContraction(wholeA[start - 1]))
        --start;
    const char32_t *a = wholeA.data() + start;
    const char32_t *b = wholeB.data() + start;
    const qsizetype na = wholeA.size() - start;
    const qsizetype nb = wholeB.size() - start;
    {
        ElementStream sa(a, na);
        ElementStream sb(b, nb);
        for (;;) {
            std::uint32_t pa = 0;
            std::uint32_t pb = 0;
            const bool hasA = sa.nextPrimary(pa);
            const bool hasB = sb.nextPrimary(pb);
            if (!hasA || !hasB) {
                if (hasA != hasB)
                    return hasA ? 1 : -1;
                break;
            }
            if (pa != pb)
                return pa < pb ? -1 : 1;
        }
    }
    // Equal at the first level: accents, then case and width.
    Elements ea;
    Elements eb;
    collationElements(a, na, ea);
    collationElements(b, nb, eb);
    if (int c = compareLevel(ea, eb, [](const Element &e) { return std::uint32_t(e.secondary); }))
        return c;
    if (int c = compareLevel(ea, eb, [](const Element &e) { return e.primary ? std::uint32_t(e.tertiary) + 1 : 0u; }))
        return c;
    // Different texts never compare equal: the code points decide (the order of UTF-8 bytes).
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

// ---- Matching --------------------------------------------------------------------------------

// Reading sets are marked in the search keys as kSetMark + set: clear of the separators and of
// surrogates (there are far fewer sets than 0xD800 - kSetMark).
constexpr char16_t kSetMark = 0x100;

ReadingSet readingSetOfMark(char16_t mark)
{
    const unsigned set = unsigned(mark - kSetMark);
    return {table::setData + table::setOffsets[set], table::setData + table::setOffsets[set + 1]};
}

struct Syllables
{
    std::array<std::uint8_t, 1024> length{};
    std::array<std::uint32_t, 1024> letters{};
    Syllables()
    {
        for (int i = 0; i < table::syllableCount && i < 1024; ++i) {
            const char *s = table::syllables[i];
            length[std::size_t(i)] = std::uint8_t(std::strlen(s));
            for (const char *c = s; *c; ++c)
                letters[std::size_t(i)] |= 1u << (*c - 'a');
        }
    }
};

const Syllables &syllableInfo()
{
    static const Syllables info;
    return info;
}

std::uint32_t letterBit(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return 1u << (c - 'a');
    if (c >= '0' && c <= '9')
        return 1u << (26 + (c - '0') % 6);
    return 0;
}

char32_t foldCodePoint(char32_t cp)
{
    if (cp >= 0xFF01 && cp <= 0xFF5E)
        cp -= 0xFEE0;
    return QChar::toLower(cp);
}

bool isSkipped(char32_t cp)
{
    if (QChar::isSpace(cp))
        return true;
    const QChar::Category c = QChar::category(cp);
    return c == QChar::Other_Control || c == QChar::Other_Format;
}

bool isLetterOrNumber(char32_t cp)
{
    return QChar::isLetterOrNumber(cp);
}

} // namespace

int compare(const QString &a, const QString &b)
{
    CodePoints ca;
    CodePoints cb;
    decode(a, ca);
    decode(b, cb);
    return compareCodePoints(ca, cb);
}

int compareUtf8(const char *a, qsizetype lengthA, const char *b, qsizetype lengthB)
{
    // Names sorted together often share a long start: skip the identical bytes, back to the start of
    // the character where they differ and over characters that may form one sorting unit with the
    // next, and decode only the rest.
    qsizetype k = 0;
    const qsizetype common = std::min(lengthA, lengthB);
    while (k < common && a[k] == b[k])
        ++k;
    if (k == lengthA && k == lengthB)
        return 0;
    const char *differing = k < lengthA ? a : b;
    while (k > 0 && (static_cast<unsigned char>(differing[k]) & 0xC0) == 0x80)
        --k;
    while (k > 0) {
        qsizetype start = k - 1;
        while (start > 0 && (static_cast<unsigned char>(a[start]) & 0xC0) == 0x80)
            --start;
        CodePoints previous;
        decodeUtf8(a + start, k - start, previous);
        if (previous.size() != 1 || !inContraction(previous[0]))
            break;
        k = start;
    }
    CodePoints ca;
    CodePoints cb;
    decodeUtf8(a + k, lengthA - k, ca);
    decodeUtf8(b + k, lengthB - k, cb);
    return compareCodePoints(ca, cb);
}

QStringList readings(char32_t ch)
{
    QStringList out;
    const ReadingSet set = readingSetOf(entryOf(ch));
    for (const std::uint16_t *s = set.begin; s != set.end; ++s)
        out << QString::fromLatin1(table::syllables[*s]);
    return out;
}

QString fold(const QString &text)
{
    CodePoints cps;
    decode(text, cps);
    QString out;
    out.reserve(text.size());
    for (const char32_t cp : cps) {
        if (isSkipped(cp))
            continue;
        const char32_t f = foldCodePoint(cp);
        if (QChar::requiresSurrogates(f)) {
            out += QChar(QChar::highSurrogate(f));
            out += QChar(QChar::lowSurrogate(f));
        } else {
            out += QChar(char16_t(f));
        }
    }
    return out;
}

SearchKeys searchKeys(const QString &name)
{
    SearchKeys keys;
    const QString folded = fold(name);
    const Syllables &info = syllableInfo();

    // Per UTF-16 unit of the folded name: its reading set + 1, or 0 (not Han, or the second half of a
    // surrogate pair). Initials and full pinyin under the preferred readings; letters and digits stand
    // for themselves, punctuation is left out.
    QString sets(folded.size(), QChar(0));
    QString initials;
    QString full;
    bool anyReading = false;
    for (qsizetype i = 0; i < folded.size(); ++i) {
        char32_t cp = folded[i].unicode();
        const bool pair = folded[i].isHighSurrogate() && i + 1 < folded.size() && folded[i + 1].isLowSurrogate();
        if (pair)
            cp = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
        const std::uint32_t entry = entryOf(cp);
        const ReadingSet set = readingSetOf(entry);
        if (!set.isEmpty()) {
            anyReading = true;
            sets[i] = QChar(char16_t(kSetMark + (entry & 0xFFFF)));
            for (const std::uint16_t *id = set.begin; id != set.end; ++id)
                keys.letters |= info.letters[*id];
            const char *preferred = table::syllables[*set.begin];
            initials += QLatin1Char(preferred[0]);
            full += QLatin1StringView(preferred);
        } else {
            keys.letters |= letterBit(cp);
            if (isLetterOrNumber(cp)) {
                initials += folded.mid(i, pair ? 2 : 1);
                full += folded.mid(i, pair ? 2 : 1);
            }
        }
        if (pair)
            ++i;
    }
    keys.text = folded;
    if (anyReading)
        keys.text += QChar(0x01) + initials + QChar(0x01) + full;
    keys.text += QChar(0x02) + sets;
    keys.text.squeeze();
    return keys;
}

Matcher::Matcher(const QString &typed) : m_typed(fold(typed))
{
    for (const QChar c : std::as_const(m_typed)) {
        const char16_t u = c.unicode();
        if (u < 0x80 && (std::isalnum(u)))
            m_letters |= letterBit(u);
        else
            m_literals += c;
    }
}

bool Matcher::matches(const SearchKeys &keys) const
{
    if (m_typed.isEmpty())
        return true;
    if (m_letters & ~keys.letters)
        return false;
    const QStringView all(keys.text);
    const qsizetype setsAt = all.indexOf(QChar(0x02));
    const qsizetype nameEnd = all.indexOf(QChar(0x01));
    const QStringView name = all.left(nameEnd >= 0 ? nameEnd : setsAt);
    // Anything but ASCII letters and digits can only be matched by the name's own characters.
    for (const QChar c : m_literals) {
        if (!name.contains(c))
            return false;
    }
    if (all.left(setsAt).contains(m_typed))
        return true;
    return spells(name, all.mid(setsAt + 1, name.size()));
}

// Whether the typed text spells consecutive characters of the folded name: each character by itself,
// by one of its full readings, by a reading's initial (or zh/ch/sh), or, at the end of the typed text,
// by the start of a reading; the first one may also be spelt by the end of a reading, so that the text
// may begin inside a syllable. Punctuation in the name may be passed over.
bool Matcher::spells(QStringView name, QStringView sets) const
{
    const qsizetype n = name.size();
    const qsizetype m = m_typed.size();
    const QChar *t = m_typed.constData();
    const Syllables &info = syllableInfo();
    QVarLengthArray<std::uint8_t, 1024> failed(n * (m + 1));
    std::fill(failed.begin(), failed.end(), std::uint8_t(0));

    auto matchesFrom = [&](const char *r, qsizetype len, qsizetype p) {
        qsizetype common = 0;
        while (common < len && p + common < m && t[p + common].unicode() == char16_t(r[common]))
            ++common;
        return common;
    };

    auto go = [&](auto &&self, qsizetype i, qsizetype p) -> bool {
        if (p == m)
            return true;
        if (i == n)
            return false;
        std::uint8_t &known = failed[i * (m + 1) + p];
        if (known)
            return false;
        const QChar c = name[i];
        const qsizetype next = c.isHighSurrogate() ? i + 2 : i + 1;
        if (c == t[p] && self(self, i + 1, p + 1))
            return true;
        if (const char16_t mark = sets[i].unicode()) {
            const ReadingSet set = readingSetOfMark(mark);
            const std::uint16_t *begin = set.begin;
            const std::uint16_t *end = set.end;
            for (const std::uint16_t *id = begin; id != end; ++id) {
                const char *r = table::syllables[*id];
                const qsizetype len = info.length[*id];
                const qsizetype common = matchesFrom(r, len, p);
                if (common == 0)
                    continue;
                if (p + common == m)
                    return true;
                if (common == len && self(self, next, p + common))
                    return true;
                if (self(self, next, p + 1))
                    return true;
                if (common >= 2 && r[1] == 'h' && (r[0] == 'z' || r[0] == 'c' || r[0] == 's') && self(self, next, p + 2))
                    return true;
            }
        } else if (!c.isLetterOrNumber() && !c.isSurrogate() && self(self, i + 1, p)) {
            return true;
        }
        known = 1;
        return false;
    };

    for (qsizetype i = 0; i < n; ++i) {
        if (go(go, i, 0))
            return true;
        // Starting inside a syllable of this character: the rest of the reading, then the next ones.
        if (const char16_t mark = sets[i].unicode()) {
            const qsizetype next = name[i].isHighSurrogate() ? i + 2 : i + 1;
            const ReadingSet set = readingSetOfMark(mark);
            const std::uint16_t *begin = set.begin;
            const std::uint16_t *end = set.end;
            for (const std::uint16_t *id = begin; id != end; ++id) {
                const char *r = table::syllables[*id];
                const qsizetype len = info.length[*id];
                for (qsizetype o = 1; o < len; ++o) {
                    const qsizetype common = matchesFrom(r + o, len - o, 0);
                    if (common == m || (common == len - o && go(go, next, common)))
                        return true;
                }
            }
        }
    }
    return false;
}

bool matches(const SearchKeys &keys, const QString &typed)
{
    return Matcher(typed).matches(keys);
}

} // namespace velmora::pinyin
