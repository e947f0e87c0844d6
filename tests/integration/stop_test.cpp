// The real program as a child, ended by a signal, started with one ignored,
// or started without a display: on the embedded engine and on the loopback
// server that the test run starts (scripts/lib/fbserver.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "process.h"
#include "site.h"

using namespace std::chrono_literals;
using testsupport::Books;
using testsupport::Site;
using testsupport::readFile;

namespace {

using Clock = std::chrono::steady_clock;

std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

// The program started with arguments; its output goes to a file.
class Pendrill {
public:
    // unset: variables left out of the child's environment; set: NAME=value
    // lines added; launcher: the command line that execs the program, before
    // its path.
    Pendrill(const std::vector<std::string>& args, const std::vector<std::string>& set,
             const std::vector<std::string>& unset = {}, const std::vector<std::string>& launcher = {})
        : output_(dir_.file("output")), child_(argv(launcher, args), {set, unset, output_})
    {
    }

    pid_t pid() const { return child_.pid(); }
    bool running() { return !child_.ended(); }
    std::string output() const { return readFile(output_); }

    // True once it has ended within that time; its wait status is then kept.
    bool waitFor(std::chrono::milliseconds limit)
    {
        const auto end = Clock::now() + limit;
        while (!child_.ended()) {
            if (Clock::now() >= end)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    int status() const { return child_.status(); }

    // The arguments as other users read them in the process list.
    std::vector<std::string> processList() const
    {
        const std::string raw = readFile("/proc/" + std::to_string(pid()) + "/cmdline");
        std::vector<std::string> args;
        std::string::size_type p = 0, nul;
        while ((nul = raw.find('\0', p)) != std::string::npos) {
            args.push_back(raw.substr(p, nul - p));
            p = nul + 1;
        }
        return args;
    }

    // Whether it holds that file open.
    bool holdsOpen(const std::string& path) const
    {
        std::error_code ec;
        const auto file = std::filesystem::canonical(path, ec);
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid()) + "/fd", ec)) {
            std::error_code lec;
            if (std::filesystem::read_symlink(fd.path(), lec) == file)
                return true;
        }
        return false;
    }

private:
    static std::vector<std::string> argv(const std::vector<std::string>& launcher,
                                         const std::vector<std::string>& args)
    {
        std::vector<std::string> all = launcher;
        all.push_back(PENDRILL_PATH);
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    testsupport::TempDir dir_;
    std::string output_;
    testsupport::Child child_;
};

std::string describe(const Pendrill& p)
{
    const int s = p.status();
    return (WIFSIGNALED(s) ? "died of signal " + std::to_string(WTERMSIG(s))
                           : "exited with status " + std::to_string(WEXITSTATUS(s))) +
           "; output: " + p.output();
}

::testing::AssertionResult diedOf(const Pendrill& p, int sig)
{
    const int s = p.status();
    if (WIFSIGNALED(s) && WTERMSIG(s) == sig)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe(p);
}

template <class Pred> bool waitUntil(Pred pred, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::vector<std::string> offscreen(const Site& site)
{
    return {"QT_QPA_PLATFORM=offscreen", "POS_REGISTRY_FILE=" + site.hive()};
}

// A run on the embedded engine that found nothing to post waits on the
// message box, connection open; no signal may leave it there.
TEST(Stop, ASignalEndsARunWaitingOnItsBoxByThatSignal)
{
    Site site;
    site.addReceipts("01", 0);
    const Books before = site.books("01");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Pendrill p({site.server(), "SYSDBA", "clave", "01", "N"}, offscreen(site));
        ASSERT_TRUE(waitUntil([&] { return p.holdsOpen(site.database("01")) || !p.running(); }, 60s))
            << "never connected";
        ASSERT_TRUE(p.running()) << p.output();
        // Its empty posting is over well before this; it waits on the box.
        std::this_thread::sleep_for(1500ms);
        ASSERT_TRUE(p.running()) << p.output();
        kill(p.pid(), sig);
        ASSERT_TRUE(p.waitFor(5s)) << "still running 5 s after the signal";
        EXPECT_TRUE(diedOf(p, sig));
    }
    EXPECT_EQ(site.books("01"), before);
}

// An X display number that no server on this machine holds: an X server
// keeps a lock file for its number while it runs.
std::string deadXDisplay()
{
    for (int n = 4000;; ++n)
        if (!std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            return ":" + std::to_string(n);
}

// A batch started without a display it can reach says so in one line and
// touches nothing: the receipts of the day stay unposted, and the toolkit
// never gets to abort. The toolkit tries Wayland first where a Wayland
// display is named, then X.
TEST(Stop, WithoutADisplayToReachTheProgramSaysSoAndEndsWithStatusOne)
{
    Site site;
    testsupport::TempDir runtime; // a session folder holding no Wayland socket
    const std::string deadX = "DISPLAY=" + deadXDisplay();
    const std::string noWayland = "WAYLAND_DISPLAY=wayland-no-such";
    const struct {
        const char* name;
        std::vector<std::string> set;
    } cases[] = {
        {"none named", {}},
        {"an X display that no server holds", {deadX}},
        {"the same, named to the toolkit", {deadX, "QT_QPA_PLATFORM=xcb"}},
        {"a Wayland display that no socket holds", {noWayland}},
        {"neither of the two reachable", {noWayland, deadX}},
        {"both listed to the toolkit, neither reachable", {noWayland, deadX, "QT_QPA_PLATFORM=wayland;xcb"}},
    };
    site.addReceipts("01", 3);
    const Books before = site.books("01");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> set = c.set;
        set.push_back("POS_REGISTRY_FILE=" + site.hive());
        set.push_back("XDG_RUNTIME_DIR=" + runtime.path());
        Pendrill p({site.server(), "SYSDBA", "clave", "01", "S"}, set,
                   {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"});
        ASSERT_TRUE(p.waitFor(30s));
        ASSERT_TRUE(WIFEXITED(p.status())) << describe(p);
        EXPECT_EQ(WEXITSTATUS(p.status()), 1);
        const std::string out = p.output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find("no display could be opened"), std::string::npos) << out;
        EXPECT_NE(out.find("desktop session"), std::string::npos) << out;
    }
    EXPECT_EQ(site.books("01"), before);
}

// ---- on the loopback server

// A company on the server under <prefix>/datos/<company>/corvane.fdb, the
// prefix being the server's, as the program's first argument gives it.
struct ServerCompany {
    std::string prefix;
    testsupport::Login login;

    ServerCompany(const std::string& name, int receiptsToday)
    {
        const testsupport::LoopbackServer& s = testsupport::loopbackServer();
        const std::string folder = name + "-" + std::to_string(getpid()); // one server may serve several runs
        login = s.at(folder + "/datos/01/corvane.fdb");
        prefix = s.host + ":" + s.data + "/" + folder;
        testsupport::makeCompany(login, receiptsToday, iso(Site::today()));
    }

    std::vector<std::string> args() const { return {prefix, "SYSDBA", login.password, "01", "N"}; }
};

std::string attachmentsOf(pid_t pid)
{
    return "MON$ATTACHMENTS where MON$REMOTE_PID = " + std::to_string(pid);
}

// The rows that the program's attachment has written on the server, waited
// for until it has written some (the posting under way) or has ended.
int insertsOnceUnderWay(testsupport::Session& watch, Pendrill& p)
{
    const std::string written = "select cast(coalesce(sum(r.MON$RECORD_INSERTS), 0) as integer) as N "
                                "from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$REMOTE_PID = " + std::to_string(p.pid());
    int inserts = 0;
    waitUntil([&] { return (inserts = watch.count(written)) > 0 || !p.running(); }, 120s);
    return inserts;
}

// The process list shows every argument but the password, each in its
// place; the connection got the right one, or the server would show none.
TEST(StopOnServer, ThePasswordIsGoneFromTheProcessListAndTheConnectionUsedIt)
{
    Site site;
    ServerCompany company("hidden", 0);
    testsupport::Session watch(company.login);
    Pendrill p(company.args(), offscreen(site));
    ASSERT_TRUE(waitUntil([&] { return watch.rows(attachmentsOf(p.pid())) > 0 || !p.running(); }, 60s))
        << "never connected: " << p.output();
    ASSERT_TRUE(p.running()) << p.output();

    std::vector<std::string> expected{PENDRILL_PATH};
    for (const auto& a : company.args())
        expected.push_back(a);
    expected[3] = std::string(company.login.password.size(), 'x');
    EXPECT_EQ(p.processList(), expected);
    EXPECT_EQ(readFile("/proc/" + std::to_string(p.pid()) + "/cmdline").find(company.login.password), std::string::npos);

    kill(p.pid(), SIGTERM);
    ASSERT_TRUE(p.waitFor(5s));
    EXPECT_TRUE(diedOf(p, SIGTERM));
}

// SIGTERM half-way through a long posting: the process is gone at once, the
// server keeps none of that run's vouchers, and the next run posts every
// receipt exactly once.
TEST(StopOnServer, SigtermInTheMiddleOfAPostingKeepsNothingAndTheNextRunPostsAll)
{
    const int receipts = 100000;
    Site site;
    ServerCompany company("stopped", receipts);
    testsupport::Session watch(company.login);

    Pendrill p(company.args(), offscreen(site));
    const int inserts = insertsOnceUnderWay(watch, p);
    ASSERT_GT(inserts, 0) << "the posting never started: " << p.output();
    ASSERT_TRUE(p.running()) << "the posting ended before the signal: " << p.output();
    kill(p.pid(), SIGTERM);
    ASSERT_TRUE(p.waitFor(5s)) << "still running 5 s after SIGTERM";
    EXPECT_TRUE(diedOf(p, SIGTERM));
    EXPECT_LT(inserts, 3 * receipts);

    EXPECT_EQ(watch.rows("COMPROBANTE"), 0);
    EXPECT_EQ(watch.rows("COMPROBANTE_DET"), 0);

    Pendrill next(company.args(), offscreen(site));
    ASSERT_TRUE(next.waitFor(300s)) << "the next run did not end by itself";
    ASSERT_TRUE(WIFEXITED(next.status()) && WEXITSTATUS(next.status()) == 0) << describe(next);
    EXPECT_EQ(watch.rows("COMPROBANTE where LIBRO = 'O'"), receipts);
    EXPECT_EQ(watch.count("select cast(count(distinct RECI_ID) as integer) as N from COMPROBANTE"), receipts);
    EXPECT_EQ(watch.rows("COMPROBANTE_DET"), 2 * receipts);
}

// Started by a script with a stop signal ignored (a background job ignores
// SIGINT; nohup, SIGHUP; trap '' any of them), the program keeps it ignored
// for the whole run, also once the database client has loaded and installed
// handlers of its own: sent in the middle of a posting, it changes nothing,
// and the posting completes.
TEST(StopOnServer, ASignalIgnoredAtStartLeavesThePostingToComplete)
{
    const int receipts = 50000;
    Site site;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        ServerCompany company("ignored" + std::to_string(sig), receipts);
        testsupport::Session watch(company.login);
        const std::vector<std::string> ignoring{"/bin/sh", "-c",
                                                "trap '' " + std::to_string(sig) + "; exec \"$0\" \"$@\""};
        Pendrill p(company.args(), offscreen(site), {}, ignoring);
        const int inserts = insertsOnceUnderWay(watch, p);
        ASSERT_GT(inserts, 0) << "the posting never started: " << p.output();
        ASSERT_TRUE(p.running()) << "the posting ended before the signal: " << p.output();
        kill(p.pid(), sig);
        EXPECT_LT(inserts, 3 * receipts);

        ASSERT_TRUE(p.waitFor(120s)) << "the run did not end by itself: " << p.output();
        ASSERT_TRUE(WIFEXITED(p.status()) && WEXITSTATUS(p.status()) == 0) << describe(p);
        EXPECT_EQ(watch.rows("COMPROBANTE where LIBRO = 'O'"), receipts);
        EXPECT_EQ(watch.count("select cast(count(distinct RECI_ID) as integer) as N from COMPROBANTE"), receipts);
        EXPECT_EQ(watch.rows("COMPROBANTE_DET"), 2 * receipts);
    }
}

} // namespace
