#include "data/pinyin.h"

namespace velmora::pinyin {

int compare(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace velmora::pinyin
