// Times the whole program as a user runs it, side by side with yardsticks,
// and prints medians and ratios; it fails nothing.
//
//   pos_bench --pendrill P --bare B --layout W --probe L --dbx-bench D --source DIR
//             [--runs N] [--rows N] [--receipts N,N,...] [--only startup|fetch|posting]
//
// Start-up: the program beside its own layout in plain Qt (the target's
// yardstick), a bare window and a window of one label (context), each with
// the paint probe preloaded, offscreen and, when DISPLAY is set, on that X
// server.
// Fetch: the program in batch mode against a database whose posting
// procedure yields --rows rows, beside the client library's plain fetch loop.
// Posting: the program in batch mode against isql-fb running the same select
// on an identical copy of a company database with that many receipts; the
// cost of one more receipt on each side from the two smallest counts, and the
// window that batch mode paints before it may connect.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

// The parent's environment, which run copies into each child with its overrides.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// The six paths are required by parse. The receipt counts default to three sizes, the smallest of
// which also gets the painted-window run.
struct Options {
    std::string pendrill, bare, layout, probe, dbxBench, source, only;
    int runs = 10;
    long rows = 1000000;
    std::vector<int> receipts{1000, 10000, 100000};
};

// status is set to -1 when the process was killed at its deadline. painted stays -1 when the probe
// wrote no time later than the spawn.
struct Outcome {
    double seconds = 0;  // spawn to exit
    double painted = -1; // spawn to the first window painted (probe)
    int status = 0;
    long maxRssKiB = 0;
};

// The same clock the probe reads in the child, so its written time and t0 here can be compared
// directly.
long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A missing file reads as an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Throws when the write cannot be flushed, so a half-written script is not run.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

using Env = std::map<std::string, std::string>;

// Runs one process to its end; output goes to log. A process that outlives
// the time allowed is killed and counts as a failure.
Outcome run(const std::vector<std::string>& args, const Env& extra, const std::string& log,
            const std::string& probeOut = {}, int timeoutS = 900)
{
    // Drops every inherited variable whose name is in extra, then adds extra's pairs with
    // non-empty values; an empty value in extra therefore removes the variable from the child's
    // environment.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        if (!extra.count(kv.substr(0, kv.find('='))))
            envText.push_back(kv);
    }
    for (const auto& [k, v] : extra)
        if (!v.empty())
            envText.push_back(k + "=" + v);
    std::vector<char*> envp, argv;
    for (auto& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    // A copy, because execve wants writable char pointers and args is const.
    std::vector<std::string> argCopy = args;
    for (auto& s : argCopy)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // Removes a stale probe file, so a time from an earlier run is not read as this one's.
    if (!probeOut.empty())
        fs::remove(probeOut);

    // SIGCHLD is blocked before fork, so a child that ends before sigtimedwait starts still leaves
    // the signal pending. The child restores the old mask before exec.
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    const long long t0 = monotonicNs();
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        sigprocmask(SIG_SETMASK, &old, nullptr);
        // The child reads nothing from the terminal; its output and errors both go to the log,
        // emptied for each run.
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // argv[0] is used as a path with no PATH search. A failed exec ends with 127, which ok
        // reports as a failure.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Outcome o;
    rusage ru{};
    const long long deadline = t0 + timeoutS * 1000000000LL;
    // Polls without blocking and sleeps at most one second, or until SIGCHLD arrives. At the
    // deadline it kills the child and reaps it, so no zombie stays.
    for (;;) {
        pid_t r = wait4(pid, &o.status, WNOHANG, &ru);
        if (r == pid)
            break;
        long long left = deadline - monotonicNs();
        if (left <= 0) {
            kill(pid, SIGKILL);
            wait4(pid, &o.status, 0, &ru);
            o.status = -1;
            break;
        }
        const long long step = std::min(left, 1000000000LL);
        timespec wait{static_cast<time_t>(step / 1000000000LL), static_cast<long>(step % 1000000000LL)};
        sigtimedwait(&chld, nullptr, &wait);
    }
    const long long t1 = monotonicNs();
    sigprocmask(SIG_SETMASK, &old, nullptr);
    o.seconds = (t1 - t0) / 1e9;
    // ru was filled by wait4 for this child alone; on Linux ru_maxrss is in KiB.
    o.maxRssKiB = ru.ru_maxrss;
    // Spawn-to-paint time, kept only when the probe's time falls after the spawn.
    if (!probeOut.empty() && fs::exists(probeOut)) {
        long long at = std::atoll(readText(probeOut).c_str());
        if (at > t0)
            o.painted = (at - t0) / 1e9;
    }
    return o;
}

// A status of 0 or a normal exit with code 0 counts as success. Signals, exit 127 and the
// timeout's -1 fail.
bool ok(const Outcome& o) { return o.status == 0 || (WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0); }

void mustSucceed(const Outcome& o, const std::string& what, const std::string& log)
{
    // The log holds only the last run's output, which is the one that failed.
    if (o.status == -1)
        throw std::runtime_error(what + " did not end in time; its output: " + readText(log));
    if (!ok(o))
        throw std::runtime_error(what + " failed; its output: " + readText(log));
}

double median(std::vector<double> v)
{
    // An empty set gives 0 rather than indexing into nothing.
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void sh(const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("failed: " + cmd);
}

// POSIX single-quoting: each quote ends the string, adds an escaped quote and starts a new one, so
// it's becomes 'it'\''s'.
std::string quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q.append("'\\''");
        else
            q.push_back(c);
    }
    q.push_back('\'');
    return q;
}

// The local date in the given strftime format.
std::string today(const char* format)
{
    char text[32];
    std::time_t t = std::time(nullptr);
    std::strftime(text, sizeof text, format, std::localtime(&t));
    return text;
}

// The application directory, the registry file that points at it, and one
// server prefix whose companies live under datos/.
struct Site {
    // Lays out on disk what the program looks up: a server list file in the application folder and
    // a REGEDIT4-format registry file whose key's Directorio value points to that folder.
    std::string root, server, hive;
    explicit Site(const std::string& dir) : root(dir), server(dir + "/srv"), hive(dir + "/registry.reg")
    {
        fs::create_directories(root + "/app");
        writeText(root + "/app/SERVIDORES.cfg", server + "\r\n");
        writeText(hive, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\"" +
                            root + "/app\"\r\n");
    }
    // Creates the company's folder and returns its database path; the file itself is created by
    // the caller.
    std::string database(const std::string& company) const
    {
        fs::create_directories(server + "/datos/" + company);
        return server + "/datos/" + company + "/corvane.fdb";
    }
};

// dir is declared before log and site, which are built from it. Every run writes the same log, so
// only the last run's output is kept.
struct Bench {
    Options opt;
    std::string dir;
    std::string log;
    Site site;
    // A DISPLAY that is set but empty counts as no display.
    bool haveDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");

    explicit Bench(Options o, std::string d) : opt(std::move(o)), dir(std::move(d)), log(dir + "/last.log"), site(dir + "/site") {}

    // QT_QPA_PLATFORM picks the Qt platform for the child; POS_REGISTRY_FILE names the site's
    // registry file.
    Env programEnv(const std::string& platform) const
    {
        return {{"QT_QPA_PLATFORM", platform}, {"POS_REGISTRY_FILE", site.hive}};
    }

    // Batch-mode arguments: server prefix, user, password, company, "N". The password is argv[3],
    // the one that Pendrill's main hides from the process list.
    std::vector<std::string> batch(const std::string& company) const
    {
        return {opt.pendrill, site.server, "SYSDBA", "clave", company, "N"};
    }

    // The first of three usual paths that exists.
    std::string isql() const
    {
        for (const char* p : {"/usr/bin/isql-fb", "/usr/local/bin/isql-fb", "/usr/bin/isql"})
            if (fs::exists(p))
                return p;
        throw std::runtime_error("isql-fb not found");
    }

    // Builds a company database with that many receipts dated today, using the script from the
    // source tree.
    void mkcompany(const std::string& db, int receipts) const
    {
        sh(quote(opt.source + "/scripts/mkcompany") + " -n " + std::to_string(receipts) + " -d " + today("%Y-%m-%d") +
           " " + quote(db) + " >/dev/null");
    }

    // Today is both date bounds and the prefix is empty, giving select * from
    // recibos_sin_contabilidad('…', '…', '') with the date in year/month/day form.
    std::string postingSelect() const
    {
        std::string day = "'";
        day.append(today("%Y/%m/%d")).push_back('\'');
        std::string sql = "select * from recibos_sin_contabilidad(";
        sql.append(day).append(", ").append(day).append(", '')");
        return sql;
    }

    // Takes the last all-digit word of isql's output as the count, or -1 when there is none.
    long countVouchers(const std::string& db) const
    {
        const std::string script = dir + "/count.sql";
        writeText(script, "connect " + quote(db) + " user 'SYSDBA';\nselect count(*) from COMPROBANTE;\n");
        const std::string out = dir + "/count.out";
        sh(quote(isql()) + " -q -b -i " + quote(script) + " > " + quote(out));
        std::istringstream in(readText(out));
        std::string word;
        long n = -1;
        while (in >> word)
            if (std::all_of(word.begin(), word.end(), ::isdigit))
                n = std::atol(word.c_str());
        return n;
    }

    void startup()
    {
        // offscreen always; the X server too when DISPLAY is set.
        std::vector<std::string> platforms{"offscreen"};
        if (haveDisplay)
            platforms.push_back("xcb");
        std::printf("Start-up: %d rounds each, medians; the window first painted, and the exit after Esc.\n"
                    "The target is against the window's own layout in plain Qt (uic's code, a bare QApplication);\n"
                    "the bare window and the one-label window are context\n",
                    opt.runs);
        const std::string probeOut = dir + "/painted";
        Env probe{{"LD_PRELOAD", opt.probe}, {"POS_PROBE_OUT", probeOut}};
        constexpr int sideCount = 4;
        const std::vector<std::string> sides[sideCount]{{opt.bare}, {opt.bare, "--label"}, {opt.layout}, {opt.pendrill}};
        const char* names[sideCount] = {"the bare window", "the one-label window", "the plain layout window",
                                        "the program"};
        for (const std::string& platform : platforms) {
            Env env = programEnv(platform);
            env.insert(probe.begin(), probe.end());
            std::vector<double> paint[sideCount], exited[sideCount];
            // Round -1 warms the caches and is checked but not recorded.
            for (int i = -1; i < opt.runs; ++i) { // the first round warms the caches
                for (int k = 0; k < sideCount; ++k) {
                    // side = (k + i + 4) % 4, so round -1 runs 3, 0, 1, 2, round 0 runs 0, 1, 2, 3
                    // and round 1 runs 1, 2, 3, 0; each side leads in turn, which spreads the cost
                    // of running first or last.
                    const int side = (k + i + sideCount) % sideCount; // each side takes each place in turn
                    // Sixty seconds at most per start-up; without POS_PROBE_KEEP the probe presses
                    // Esc once painted, which ends each run.
                    Outcome o = run(sides[side], env, log, probeOut, 60);
                    mustSucceed(o, names[side], log);
                    if (o.painted < 0)
                        throw std::runtime_error("the probe saw no window painted");
                    if (i < 0)
                        continue;
                    paint[side].push_back(o.painted);
                    exited[side].push_back(o.seconds);
                }
            }
            const char* name = platform == "xcb" ? "Xvfb" : "offscreen";
            // Two label and vector-array pairs. The ratio is the program against the plain layout,
            // with v[3] over v[2].
            for (auto [what, v] : {std::pair{"painted:", paint}, std::pair{"exit:   ", exited}})
                std::printf("  %-9s %s bare %6.1f ms, one label %6.1f ms, plain layout %6.1f ms, Pendrill %6.1f ms,"
                            " ratio %.2fx (target 1.1x)\n",
                            name, what, median(v[0]) * 1e3, median(v[1]) * 1e3, median(v[2]) * 1e3,
                            median(v[3]) * 1e3, median(v[3]) / median(v[2]));
            std::fflush(stdout);
        }
    }

    // A database of the company schema whose posting procedure only yields rows.
    std::string generatorDatabase(const std::string& company, long rows)
    {
        // Starts from a fresh empty company database, then replaces the posting procedure's body
        // with a generator of the same six columns as dbx_bench's, which ignores the dates and the
        // prefix.
        const std::string db = site.database(company);
        fs::remove(db);
        mkcompany(db, 0);
        const std::string script = dir + "/gen.sql";
        writeText(script,
                  "connect " + quote(db) + " user 'SYSDBA';\nset term ^ ;\n"
                  "alter procedure recibos_sin_contabilidad (fecha_ini date, fecha_fin date, prefijo varchar(4))\n"
                  "returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20), idi integer, idc integer)\n"
                  "as begin\n"
                  "  id = 0; pref = 'PV01'; estado = 'CONTABILIZADO';\n"
                  "  while (id < " + std::to_string(rows) + ") do begin\n"
                  "    id = id + 1; numero = lpad(mod(id, 1000000), 6, '0'); idi = id + 100000; idc = id * 2;\n"
                  "    suspend;\n"
                  "  end\n"
                  "end^\nset term ; ^\ncommit;\n");
        sh(quote(isql()) + " -q -b -i " + quote(script) + " >/dev/null");
        return db;
    }

    void fetch()
    {
        const std::string platform = haveDisplay ? "xcb" : "offscreen";
        std::printf("Fetch of %ld rows through the whole program (batch mode, %s), %d runs each, medians\n", opt.rows,
                    haveDisplay ? "Xvfb" : "offscreen", opt.runs);
        // Company 10 yields opt.rows rows and company 11 yields one; the one-row run gives the
        // memory that the program takes with almost no data.
        const std::string many = generatorDatabase("10", opt.rows);
        const std::string one = generatorDatabase("11", 1);
        const std::string sql = postingSelect();
        std::vector<double> plain, prog, progOne;
        std::vector<double> rssMany, rssOne;
        for (int i = -1; i < opt.runs; ++i) {
            // The plain loop runs as its own process through dbx_bench, so its process start is
            // counted as the program's is.
            Outcome p = run({opt.dbxBench, "plain", many, sql}, {}, log);
            mustSucceed(p, "the plain fetch loop", log);
            Outcome m = run(batch("10"), programEnv(platform), log);
            mustSucceed(m, "the program", log);
            Outcome s = run(batch("11"), programEnv(platform), log);
            mustSucceed(s, "the program", log);
            if (i < 0)
                continue;
            plain.push_back(p.seconds);
            prog.push_back(m.seconds);
            progOne.push_back(s.seconds);
            rssMany.push_back(m.maxRssKiB);
            rssOne.push_back(s.maxRssKiB);
        }
        // 42 bytes a row: three integers of 4 bytes plus varchars of 4, 6 and 20.
        const double rowsMiB = 42.0 * opt.rows / 1048576.0;
        std::printf("  plain fetch loop (process)   %8.3f s\n", median(plain));
        std::printf("  Pendrill, one row            %8.3f s\n", median(progOne));
        std::printf("  Pendrill, %ld rows      %8.3f s   ratio %.2fx to the plain loop (target 1.2x)\n", opt.rows,
                    median(prog), median(prog) / median(plain));
        // The rise over the one-row run, divided by the rows' own bytes, is the memory cost of
        // holding the rows.
        std::printf("  Pendrill resident peak       %8.1f MiB, %.1f MiB above the one-row run; rows' own bytes %.1f MiB,"
                    " ratio %.2fx\n",
                    median(rssMany) / 1024, (median(rssMany) - median(rssOne)) / 1024, rowsMiB,
                    (median(rssMany) - median(rssOne)) / 1024 / rowsMiB);
        std::fflush(stdout);
    }

    // Medians returned to postings for the per-receipt fit.
    struct Posted {
        double isql = 0, pendrill = 0; // medians, seconds
        double painted = -1;           // Pendrill's window painted in batch mode, when asked for
    };

    // With gap, each round also runs the program once more on a fresh copy,
    // with the probe, for the time to its window painted: batch mode connects
    // only once the window is up, so that part comes before any database work.
    Posted posting(int receipts, const std::string& platform, int runs, bool gap = false)
    {
        // The base is built once per receipt count, and each round copies it afresh to both sides,
        // so each side always posts into data that has not been posted yet.
        const std::string base = dir + "/base.fdb";
        fs::remove(base);
        mkcompany(base, receipts);
        const std::string mine = site.database("01");
        const std::string theirs = dir + "/isql.fdb";
        const std::string script = dir + "/post.sql";
        writeText(script, "connect " + quote(theirs) + " user 'SYSDBA';\n" + postingSelect() + ";\ncommit;\n");
        const std::string probeOut = dir + "/painted";
        Env probed = programEnv(platform);
        probed.insert({{"LD_PRELOAD", opt.probe}, {"POS_PROBE_OUT", probeOut}, {"POS_PROBE_KEEP", "1"}});
        std::vector<double> prog, isqlTimes, painted;
        for (int i = 0; i < runs; ++i) {
            fs::copy_file(base, mine, fs::copy_options::overwrite_existing);
            fs::copy_file(base, theirs, fs::copy_options::overwrite_existing);
            // Flushes the copy to disk before the timed run.
            sh("sync -f " + quote(mine));
            for (int side = 0; side < 2; ++side) {
                // (side + i) % 2 alternates which side runs first from round to round.
                if ((side + i) % 2 == 0) {
                    Outcome o = run(batch("01"), programEnv(platform), log);
                    mustSucceed(o, "the program", log);
                    prog.push_back(o.seconds);
                } else {
                    Outcome o = run({isql(), "-q", "-b", "-i", script}, {}, log);
                    mustSucceed(o, "isql-fb", log);
                    isqlTimes.push_back(o.seconds);
                }
            }
            // Checked once, after the first round: both copies must hold the same, non-zero number
            // of vouchers.
            if (i == 0) {
                long a = countVouchers(mine), b = countVouchers(theirs);
                if (a <= 0 || a != b)
                    throw std::runtime_error("the two sides posted differently: " + std::to_string(a) + " and " +
                                             std::to_string(b) + " vouchers");
            }
            // POS_PROBE_KEEP lets this run finish its batch. The fresh copy gives it the same work
            // as the timed runs, but its time counts only toward the paint figure.
            if (gap) {
                fs::copy_file(base, mine, fs::copy_options::overwrite_existing);
                sh("sync -f " + quote(mine));
                Outcome o = run(batch("01"), probed, log, probeOut);
                mustSucceed(o, "the program with the probe", log);
                if (o.painted < 0)
                    throw std::runtime_error("the probe saw no window painted in batch mode");
                painted.push_back(o.painted);
            }
        }
        // A looser target for 1000 receipts or fewer.
        const double target = receipts <= 1000 ? 1.15 : 1.05;
        Posted p{median(isqlTimes), median(prog), gap ? median(painted) : -1};
        std::printf("  %7d receipts, %-9s %2d runs: isql-fb %8.3f s, Pendrill %8.3f s, ratio %.2fx (target %.2fx)\n",
                    receipts, platform == "xcb" ? "Xvfb," : "offscreen,", runs, p.isql, p.pendrill,
                    p.pendrill / p.isql, target);
        std::fflush(stdout);
        return p;
    }

    void postings()
    {
        std::printf("Posting through the whole program in batch mode against isql-fb, same select, copies of one database\n");
        std::fflush(stdout);
        const std::string platform = haveDisplay ? "xcb" : "offscreen";
        // The sorted copy only picks the two smallest counts. The runs go in the order given, and
        // the smallest count gets the paint run.
        std::vector<int> counts = opt.receipts;
        std::sort(counts.begin(), counts.end());
        std::map<int, Posted> posted;
        for (int n : opt.receipts)
            posted[n] = posting(n, platform, opt.runs, n == counts.front());
        const char* name = platform == "xcb" ? "Xvfb" : "offscreen";
        // A duplicated smallest count would make the fit divide by zero, so it is skipped. The map
        // keeps one result per count.
        if (counts.size() >= 2 && counts[0] != counts[1]) {
            // Both sides as a fixed part plus a cost per receipt, from the two
            // smallest counts.
            const int small = counts[0], large = counts[1];
            const Posted &a = posted[small], &b = posted[large];
            // A straight line through two points: per = (b − a) / (large − small) and fixed = a −
            // small × per. For 0.5 s at 1000 receipts and 2.3 s at 10000, per is 1.8 / 9000 = 200
            // us and fixed is 0.5 − 0.2 = 0.3 s.
            const double isqlPer = (b.isql - a.isql) / (large - small);
            const double progPer = (b.pendrill - a.pendrill) / (large - small);
            const double isqlFixed = a.isql - small * isqlPer, progFixed = a.pendrill - small * progPer;
            std::printf("  per receipt, %d minus %d receipts, %s: isql-fb %6.1f us, Pendrill %6.1f us, ratio %.2fx\n",
                        large, small, name, isqlPer * 1e6, progPer * 1e6, progPer / isqlPer);
            std::printf("  fixed part, %d receipts less %d times that: isql-fb %6.1f ms, Pendrill %6.1f ms, %.1f ms more\n",
                        small, small, isqlFixed * 1e3, progFixed * 1e3, (progFixed - isqlFixed) * 1e3);
        }
        if (!counts.empty())
            std::printf("  fixed gap: Pendrill's window painted in batch mode, before it may connect, %s: %.1f ms\n", name,
                        posted[counts.front()].painted * 1e3);
        std::fflush(stdout);
        // With a display, the smallest count is posted again offscreen for comparison.
        if (haveDisplay && !counts.empty())
            posting(counts.front(), "offscreen", opt.runs);
    }
};

// Options come as key-value pairs; a last argument without a value is ignored. A receipt that is
// not a number reads as 0.
Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--pendrill") o.pendrill = v;
        else if (k == "--bare") o.bare = v;
        else if (k == "--layout") o.layout = v;
        else if (k == "--probe") o.probe = v;
        else if (k == "--dbx-bench") o.dbxBench = v;
        else if (k == "--source") o.source = v;
        else if (k == "--runs") o.runs = std::max(1, std::atoi(v.c_str()));
        else if (k == "--rows") o.rows = std::atol(v.c_str());
        else if (k == "--only") o.only = v;
        else if (k == "--receipts") {
            o.receipts.clear();
            std::istringstream in(v);
            std::string n;
            while (std::getline(in, n, ','))
                o.receipts.push_back(std::atoi(n.c_str()));
        } else
            throw std::runtime_error("unknown option " + k);
    }
    // The six paths are all required; a missing one throws with the usage text.
    for (std::string* p : {&o.pendrill, &o.bare, &o.layout, &o.probe, &o.dbxBench, &o.source})
        if (p->empty())
            throw std::runtime_error("usage: pos_bench --pendrill P --bare B --layout W --probe L --dbx-bench D --source DIR "
                                     "[--runs N] [--rows N] [--receipts N,N] [--only startup|fetch|posting]");
    return o;
}

} // namespace

int main(int argc, char** argv)
{
    // Every file of the run goes under one temporary folder, which is removed at the end. The exit
    // code is 0 even after an error, which is printed to stderr.
    std::string dir = (fs::temp_directory_path() / "posbench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 0;
    }
    try {
        Bench b(parse(argc, argv), dir);
        if (b.opt.only.empty() || b.opt.only == "startup")
            b.startup();
        if (b.opt.only.empty() || b.opt.only == "fetch")
            b.fetch();
        if (b.opt.only.empty() || b.opt.only == "posting")
            b.postings();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pos_bench: %s\n", e.what());
    }
    fs::remove_all(dir);
    return 0;
}
