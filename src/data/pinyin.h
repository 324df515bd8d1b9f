#pragma once

#include <QString>
#include <QStringList>

namespace velmora::pinyin {

// Orders two names as a Chinese reader expects: by the pinyin of each character (first reading),
// then by the characters themselves. Returns <0, 0, >0.
int compare(const QString &a, const QString &b);

} // namespace velmora::pinyin
