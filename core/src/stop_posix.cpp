#include "plat/stop.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
// What the program's own road out may take before the signal thread ends it.
constexpr long kGraceMs = 1500;
constexpr long kRepeatMs = 100;

std::atomic<int> caught{0};
std::once_flag holding;
std::atomic<bool> held{false}; // takeStopSignals has run
sigset_t taken;                 // the stop signals this process waits for
int takenCount = 0;

struct Handlers {
    std::mutex lock;
    int next = 0;
    std::vector<std::pair<int, std::function<void()>>> list;
};

// Never destroyed: the signal thread may still run while exit handlers do.
Handlers& handlers()
{
    static auto* h = new Handlers;
    return *h;
}

void runHandlers()
{
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    for (auto& entry : h.list) {
        try {
            entry.second();
        } catch (...) {
        }
    }
}

[[noreturn]] void dieOf(int sig)
{
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    _exit(128 + sig); // only if the default action were somehow not to end
}

long msUntil(const timespec& deadline)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

void* watch(void*)
{
    int sig = 0;
    while (sigwait(&taken, &sig) != 0) {
    }
    caught.store(sig);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kGraceMs / 1000;
    deadline.tv_nsec += (kGraceMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    for (;;) {
        runHandlers();
        const long left = msUntil(deadline);
        if (left <= 0)
            dieOf(sig);
        const long wait = left < kRepeatMs ? left : kRepeatMs;
        timespec t{wait / 1000, (wait % 1000) * 1000000};
        // A second signal means the caller will not wait for the orderly road.
        if (sigtimedwait(&taken, nullptr, &t) > 0)
            dieOf(sig);
    }
}

// The signal thread, once the signals are held and there is a handler to run.
void startWatching()
{
    if (!held.load(std::memory_order_acquire))
        return;
    static std::once_flag once;
    std::call_once(once, [] {
        if (takenCount == 0)
            return;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        // Without the thread the signals keep their default action rather
        // than wait for ever.
        if (pthread_create(&thread, &attr, watch, nullptr) != 0)
            pthread_sigmask(SIG_UNBLOCK, &taken, nullptr);
        pthread_attr_destroy(&attr);
    });
}

} // namespace

void takeStopSignals()
{
    std::call_once(holding, [] {
        sigset_t all;
        sigemptyset(&all);
        sigemptyset(&taken);
        for (int sig : kStopSignals) {
            sigaddset(&all, sig);
            // A signal the caller ignores (nohup) stays ignored: held all the
            // same, since the database client installs a handler of its own
            // for SIGINT and SIGTERM when it loads, but never taken.
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                continue;
            sigaddset(&taken, sig);
            ++takenCount;
        }
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        held.store(true, std::memory_order_release);
    });
}

bool stopRequested() { return caught.load(std::memory_order_relaxed) != 0; }

int stopSignal() { return caught.load(); }

int addStopHandler(std::function<void()> handler)
{
    Handlers& h = handlers();
    int id = 0;
    {
        std::lock_guard guard(h.lock);
        id = ++h.next;
        h.list.emplace_back(id, std::move(handler));
    }
    startWatching();
    return id;
}

void removeStopHandler(int id)
{
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    std::erase_if(h.list, [id](const auto& entry) { return entry.first == id; });
}

void endIfStopped()
{
    if (const int sig = caught.load())
        dieOf(sig);
}

} // namespace plat
