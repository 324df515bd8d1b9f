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
// full-width letters and digits as ASCII, no spaces), its initials and full pinyin under the preferred
// readings, and the reading set of each of its characters, through which every other reading of a
// polyphonic character is matched without storing each combination of readings.
struct SearchKeys
{
    QString text;        // name, '\x01' initials, '\x01' full pinyin, '\x02' one reading-set mark per unit
    quint32 letters = 0; // which ASCII letters and digits any reading or the name itself can offer
};

SearchKeys searchKeys(const QString &name);

// Lower case, full-width ASCII as ASCII, spaces and control characters dropped.
QString fold(const QString &text);

// Typed text matches a name when, ignoring case and spaces, it is a substring of the name, of its
// initials or of its full pinyin under any combination of readings, or when it spells consecutive
// characters of the name, each by its full reading, by its initial (or zh/ch/sh), or by itself, the
// last one possibly by the start of a reading ("bijib", "bjben" and "bijibe" all find 笔记本). Every
// reading of a polyphonic character counts (长城: "cc", "zc", "changcheng", "zhangcheng"). Empty text
// matches every name.
class Matcher
{
public:
    explicit Matcher(const QString &typed);
    bool matches(const SearchKeys &keys) const;
    bool matchesEverything() const { return m_typed.isEmpty(); }

private:
    bool spells(QStringView name, QStringView sets) const;

    QString m_typed;
    QString m_literals; // typed characters other than ASCII letters and digits
    quint32 m_letters = 0;
};

bool matches(const SearchKeys &keys, const QString &typed);

} // namespace velmora::pinyin
