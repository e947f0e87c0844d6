/*
 * Stop handling does nothing on Windows: no signal is ever reported and no handler is kept.
 */
#include "plat/stop.h"

namespace plat {

void takeStopSignals() {}
bool stopRequested() { return false; }
int stopSignal() { return 0; }
int addStopHandler(std::function<void()>) { return 0; }
void removeStopHandler(int) {}
void endIfStopped() {}

} // namespace plat
