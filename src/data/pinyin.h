#pragma once

#include <QString>
#include <QStringList>

namespace velmora::pinyin {

// Orders two names as PostgreSQL's "collate pinyin" (ICU, Chinese pinyin order with Latin before Han)
// does: punctuation and spaces first, then digits, then Latin letters without regard to case, then Han
// characters by their preferred reading (tone, then strokes, breaking ties), then other scripts;
// accents, then case (lower first) and full width decide between names that are otherwise equal, and
// the characters themselves last, so two different names never compare equal. Returns <0, 0, >0.
int compare(const QString &a, const QString &b);
// The same on UTF-8 text (the SQLite collation).
int compareUtf8(const char *a, qsizetype lengthA, const char *b, qsizetype lengthB);

// The toneless lower-case readings of a Han character (ü written "v", also offered as "u"), the
// preferred one first; empty for a character without readings.
QStringList readings(char32_t ch);

// What a pick list matches typed text against, computed once per name: the folded name (lower case,
// full-width letters and digits as ASCII, no spaces), then the initials and the full pinyin of the name
// under each combination of readings of its polyphonic characters (at most kMaxCombinations).
struct SearchKeys
{
    QString text;           // keys joined by '\x01'; the first is the folded name
    quint32 letters = 0;    // which ASCII letters and digits any reading or the name itself can offer
};

inline constexpr int kMaxCombinations = 64;

SearchKeys searchKeys(const QString &name);

// Lower case, full-width ASCII as ASCII, spaces and control characters dropped.
QString fold(const QString &text);

// Typed text matches a name when, ignoring case and spaces, it is a substring of the name or of one of
// its initials or full-pinyin keys, or when it spells consecutive characters of the name, each by its
// full reading, by its initial (or zh/ch/sh), or by itself, the last one possibly by the start of a
// reading ("bijib", "bjben" and "bijibe" all find 笔记本). Every reading of a polyphonic character
// counts. Empty text matches every name.
class Matcher
{
public:
    explicit Matcher(const QString &typed);
    bool matches(const SearchKeys &keys) const;
    bool matchesEverything() const { return m_typed.isEmpty(); }

private:
    bool spells(QStringView name) const;

    QString m_typed;
    std::u32string m_typedUcs4;
    quint32 m_letters = 0;
};

bool matches(const SearchKeys &keys, const QString &typed);

} // namespace velmora::pinyin
