#pragma once

namespace velmora {

// Fault injection for the crash tests of the maintenance operations: when the environment variable
// VELMORA_KILL_AT names this point, the process kills itself on the spot (as kill -9 or a power cut
// would), leaving every file and server transaction exactly as it is at that moment. Without the
// variable it does nothing.
void crashPoint(const char *name);

} // namespace velmora
