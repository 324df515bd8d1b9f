/*
 * Supplies the date used as today; VELMORA_TODAY pins it at the first call, and setToday can pin
 * or release it at any time.
 */
#include "app/clock.h"

#include <QString>

namespace velmora {

namespace {
QDate fixedToday;
bool envRead = false;
} // namespace

QDate today()
{
    if (!envRead) {
        envRead = true;
        const QByteArray env = qgetenv("VELMORA_TODAY");
        // An unparsable value leaves the date invalid, so the system clock is used.
        if (!env.isEmpty() && !fixedToday.isValid())
            fixedToday = QDate::fromString(QString::fromLatin1(env), QStringLiteral("yyyy-MM-dd"));
    }
    return fixedToday.isValid() ? fixedToday : QDate::currentDate();
}

void setToday(const QDate &date)
{
    envRead = true;
    fixedToday = date;
}

} // namespace velmora
