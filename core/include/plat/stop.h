#pragma once
#include <functional>

namespace plat {

// Stopping by signal. SIGTERM, SIGINT and SIGHUP belong to the program: they
// are held in every thread and taken by one thread of its own, so that no
// library's handler (the database client's ends the process half-way through
// a call) ever sees them. A stop marks the process as stopping, runs the stop
// handlers on that thread, and leaves the program a short while to close its
// window and its connections on its own road; past that, or at a second
// signal, the process dies of the signal at once. Elsewhere than POSIX these
// do nothing and no stop ever comes.
//
// A stop signal that the process was started with ignored (nohup, a script's
// background job) stays ignored for the whole run: it is held in every thread
// like the others, so that a handler a library installs for it later is never
// run, and it is never taken.

// Holds the stop signals in the calling thread; call it before any other
// thread exists, since threads inherit the mask. It starts no thread: the
// signals are taken from the first stop handler on (addStopHandler), and a
// stop that comes before then waits, held. The program adds its first handler
// once the toolkit has set the process locale, which must happen while no
// other thread runs.
void takeStopSignals();

// A stop signal has come.
bool stopRequested();
// The signal that came; 0 before any.
int stopSignal();

// Runs on the signal thread once a stop has come, and again every tenth of a
// second until the process ends, so that work started just as the stop came
// is caught as well: a handler must be cheap and safe to repeat. Handlers run
// one at a time; removing one waits while it runs. The first handler added
// after takeStopSignals starts the signal thread.
int addStopHandler(std::function<void()> handler);
void removeStopHandler(int id);

// The end of the program's own road: after a stop, the process dies of that
// signal (its default action restored), so that the caller sees how it ended
// and no exit handler runs; otherwise it returns.
void endIfStopped();

} // namespace plat
