/*
 * Kills the process at the point named by VELMORA_KILL_AT, by SIGKILL where the platform has it,
 * otherwise by abort.
 */
#include "maintenance/crash_point.h"

#include <QByteArray>
#include <QtGlobal>
#include <csignal>
#include <cstdlib>

namespace velmora {

void crashPoint(const char *name)
{
    // Read once, on the first call; a later change to the environment is not seen.
    static const QByteArray target = qgetenv("VELMORA_KILL_AT");
    if (target.isEmpty() || target != name)
        return;
#ifdef SIGKILL
    std::raise(SIGKILL);
#endif
    std::abort();
}

} // namespace velmora
