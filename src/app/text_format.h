#pragma once

#include <QDate>
#include <QString>

namespace velmora {

// The text forms used everywhere in the program.
QString formatDate(const QDate &date); // "yyyy-MM-dd"
QDate parseDate(const QString &text);  // invalid on anything else
QString formatAmount(double value);    // line amounts: two decimals, rounded half up
QString formatNumber(double value);    // shortest form, up to 15 significant digits
// A number text as report grids show it: thousands separated by "," ("-1234567.5" → "-1,234,567.5");
// any other text unchanged.
QString groupThousands(const QString &number);
// Reads a number typed by a user ("1,234.5", " 12 "); ok is false for anything else.
double parseNumber(const QString &text, bool *ok);

// The first character of a text that cannot be stored as text: U+0000 (the engines' C interfaces end
// a text there, or refuse it) or half of a surrogate pair without its other half (no character at
// all; written out it becomes broken bytes). Its description ("U+0000", "U+D800（不成对的代理项）"),
// or an empty text when every character can be stored.
QString unstorableCharacter(const QString &text);

} // namespace velmora
