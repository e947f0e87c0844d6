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
sigset_t taken; // the stop signals this process waits for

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

} // namespace

void takeStopSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sigemptyset(&taken);
        for (int sig : kStopSignals) {
            // A signal the caller ignores (nohup) stays ignored.
            struct sigaction current {};
            if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
                continue;
            sigaddset(&taken, sig);
        }
        pthread_sigmask(SIG_BLOCK, &taken, nullptr);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        pthread_t thread;
        pthread_create(&thread, &attr, watch, nullptr);
        pthread_attr_destroy(&attr);
    });
}

bool stopRequested() { return caught.load(std::memory_order_relaxed) != 0; }

int stopSignal() { return caught.load(); }

int addStopHandler(std::function<void()> handler)
{
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    const int id = ++h.next;
    h.list.emplace_back(id, std::move(handler));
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
