// Side by side timings of the data layer's fetch against the plain client
// library's fetch loop, with the resident peak that the fetch adds. Prints
// figures; fails nothing.
//
//   dbx_bench [ROWS] [RUNS]          (defaults 1000000 and 10)
//   dbx_bench plain DATABASE SELECT  the plain loop alone, as a process
#include <ibase.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbx/connection.h"
#include "dbx/datamodule.h"
#include "dbx/datasets.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Name of the client library that Plain opens at run time; its functions are looked up by name
// rather than linked.
const char* const kClient = "libfbclient.so.2";

// Seconds elapsed on the steady clock since from, as a fraction.
double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Whole file as bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command and throws with the command's text on any nonzero result.
void sh(const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("failed: " + cmd);
}

// Value of one line of /proc/self/status, such as "VmHWM:  123456 kB", read as the number after
// the colon; atol skips the spaces and stops at " kB", giving 123456. A field that is absent gives
// 0.
long statusKiB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atol(line.c_str() + key.size());
    return 0;
}

// From here on VmHWM counts the peak of what follows: the allocator hands back
// what it holds free, and the kernel's high-water mark restarts at the
// resident size of now.
long startPeak()
{
    // Hands back the allocator's free memory first, so the resident size measured after it is as
    // low as it can be.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    // The baseline that the caller subtracts from VmHWM afterwards.
    return statusKiB("VmRSS");
}

// Takes its own copy to sort. An even count averages the two middle values, so {1, 3, 5, 7} gives
// (3 + 5) / 2 = 4. main keeps runs at one or more, so the vectors passed here are not empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Builds the program's data module from its layout description in the source tree and points the
// connection named Corvane at the given database file, leaving every other setting as the layout
// has it.
std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database)
{
    auto dm = std::make_unique<dbx::DataModule>();
    dm->load(readFile(std::string(DBX_SOURCE_DIR) + "/forms/layout/Plovex.data.json"));
    dm->find<dbx::TSQLConnection>("Corvane")->SetParam("Database", database);
    return dm;
}

// The client library's own fetch loop over a select, touching every value.
struct Plain {
// Each FN declares a member with the exact pointer type of the client library's declared function,
// filled in by looking the name up. Members start in declaration order, so lib is opened before
// any of these lookups.
#define FN(f) decltype(&::f) f = reinterpret_cast<decltype(&::f)>(need(#f));
    void* lib = dlopen(kClient, RTLD_NOW);
    // Throws if the library did not open or lacks the symbol, so a Plain that was constructed has
    // every function pointer set.
    void* need(const char* name)
    {
        void* p = lib ? dlsym(lib, name) : nullptr;
        if (!p)
            throw std::runtime_error(std::string("client library lacks ") + name);
        return p;
    }
    FN(isc_attach_database) FN(isc_detach_database) FN(isc_start_multiple) FN(isc_commit_transaction)
    FN(isc_dsql_allocate_statement) FN(isc_dsql_prepare) FN(isc_dsql_describe) FN(isc_dsql_execute)
    FN(isc_dsql_fetch) FN(isc_dsql_free_statement) FN(fb_interpret)
#undef FN

    void check(ISC_STATUS rc, const ISC_STATUS* status)
    {
        // A zero return means success. Otherwise fb_interpret writes one message per call and
        // moves p along the status vector, until it returns zero; the joined lines are thrown.
        if (!rc)
            return;
        char line[512];
        const ISC_STATUS* p = status;
        std::string text;
        while (fb_interpret(line, sizeof line, &p) > 0)
            text += std::string(line) + "\n";
        throw std::runtime_error(text);
    }

    std::size_t run(const std::string& database, const std::string& sql)
    {
        // Attaches with a parameter block of version, user-name tag, length byte 6 and then
        // "sysdba"; the length byte must match the six characters that follow.
        ISC_STATUS st[ISC_STATUS_LENGTH]{};
        isc_db_handle db = 0;
        std::string dpb{static_cast<char>(isc_dpb_version1), static_cast<char>(isc_dpb_user_name), 6};
        dpb += "sysdba";
        check(isc_attach_database(st, 0, database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data()), st);
        // Read-committed write transaction with record versions that waits on locks.
        char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
        // Laid out as the transaction-existence block that isc_start_multiple reads: database
        // handle pointer, block length and block pointer, for one database.
        struct { isc_db_handle* db; int len; char* tpb; } teb{&db, sizeof tpb, tpb};
        isc_tr_handle tr = 0;
        check(isc_start_multiple(st, &tr, 1, &teb), st);
        isc_stmt_handle stmt = 0;
        check(isc_dsql_allocate_statement(st, &db, &stmt), st);
        // Room for 32 output columns; the prepare with dialect 3 fills in sqld, the number that
        // the select actually has.
        std::vector<char> daBytes(XSQLDA_LENGTH(32));
        auto* da = reinterpret_cast<XSQLDA*>(daBytes.data());
        da->version = SQLDA_VERSION1;
        da->sqln = 32;
        check(isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, da), st);
        std::vector<std::vector<char>> bufs(da->sqld);
        std::vector<short> nulls(da->sqld);
        for (int i = 0; i < da->sqld; ++i) {
            // Two bytes more than the declared length, room for the length prefix that
            // varying-length text carries in front of its characters.
            bufs[i].resize(da->sqlvar[i].sqllen + 2);
            da->sqlvar[i].sqldata = bufs[i].data();
            da->sqlvar[i].sqlind = &nulls[i];
        }
        check(isc_dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr), st);
        std::size_t rows = 0, touched = 0;
        ISC_STATUS rc;
        // Fetch returns 100 at the end of the cursor. Any other nonzero value is an error, which
        // is passed to check once the loop ends.
        while ((rc = isc_dsql_fetch(st, &stmt, SQLDA_VERSION1, da)) == 0) {
            ++rows;
            for (int i = 0; i < da->sqld; ++i)
                touched += static_cast<unsigned char>(da->sqlvar[i].sqldata[0]);
        }
        if (rc != 100)
            check(rc, st);
        check(isc_dsql_free_statement(st, &stmt, DSQL_drop), st);
        check(isc_commit_transaction(st, &tr), st);
        check(isc_detach_database(st, &db), st);
        // touched masked with zero adds nothing, so the result is the row count while the sum is
        // still used.
        return rows + (touched & 0);
    }
};

// mkdtemp replaces the XXXXXX in place, which the writable data() of a C++17 string allows.
std::string makeDir()
{
    std::string t = (fs::temp_directory_path() / "dbxbench-XXXXXX").string();
    if (!mkdtemp(t.data()))
        throw std::runtime_error("no temporary folder");
    return t;
}

void fetchBench(const std::string& dir, long rows, int runs)
{
    // The generated rows have the posting result's six columns. mod keeps numero within six
    // digits, and every row's values follow from id alone.
    std::string db = dir + "/rows.fdb";
    {
        std::ofstream s(dir + "/rows.sql");
        s << "create database '" << db << "' user 'SYSDBA';\n"
          << "set term ^ ;\n"
             "create procedure gen_rows (n integer)\n"
             "returns (id integer, pref varchar(4), numero varchar(6), estado varchar(20), idi integer, idc integer)\n"
             "as begin\n"
             "  id = 0; pref = 'PV01'; estado = 'CONTABILIZADO';\n"
             "  while (id < n) do begin\n"
             "    id = id + 1; numero = lpad(mod(id, 1000000), 6, '0'); idi = id + 100000; idc = id * 2;\n"
             "    suspend;\n"
             "  end\n"
             "end^\nset term ; ^\ncommit;\n";
    }
    // Creates the database through isql-fb; a failed script throws here.
    sh("isql-fb -q -b -i '" + dir + "/rows.sql' >/dev/null");
    std::string sql = "select * from gen_rows(" + std::to_string(rows) + ")";

    Plain plain;
    std::vector<double> plainTimes, setTimes, plainPeaks, setPeaks;
    std::size_t held = 0;
    // Round -1 runs both sides but records nothing. The row counts are checked on every round,
    // including the first.
    for (int round = -1; round < runs; ++round) { // the first round warms the caches
        // Each side gets its own baseline, so one peak does not carry into the other.
        long base = startPeak();
        auto t0 = Clock::now();
        std::size_t n = plain.run(db, sql);
        double tPlain = seconds(t0);
        long plainPeak = statusKiB("VmHWM") - base;
        if (n != static_cast<std::size_t>(rows))
            throw std::runtime_error("plain loop read a wrong number of rows");

        // A fresh data module each round, so the data set opens with nothing left over from the
        // round before.
        auto dm = layoutOn(db);
        auto* crep = dm->find<dbx::TClientDataSet>("CRepArticulos");
        crep->CommandText = sql;
        base = startPeak();
        t0 = Clock::now();
        crep->Open();
        double tSet = seconds(t0);
        long setPeak = statusKiB("VmHWM") - base;
        if (crep->RecordCount() != rows)
            throw std::runtime_error("data set read a wrong number of rows");
        // Taken from every round, so the figure printed is that of the last round.
        held = crep->HeldBytes();
        if (round < 0)
            continue;
        plainTimes.push_back(tPlain);
        setTimes.push_back(tSet);
        plainPeaks.push_back(plainPeak);
        setPeaks.push_back(setPeak);
    }
    // The rows' own bytes: the declared widths of the six columns.
    const double own = 42.0 * rows;
    const double mib = 1048576.0;
    std::printf("Fetch of %ld rows of the posting result's shape from a selectable procedure, %d runs each, medians\n",
                rows, runs);
    // Peaks are in KiB, hence / 1024 for MiB.
    std::printf("  plain client fetch loop     %8.3f s   resident peak rise %6.1f MiB\n", median(plainTimes),
                median(plainPeaks) / 1024);
    std::printf("  CRepArticulos open          %8.3f s   ratio %.2fx (target 1.1x)\n", median(setTimes),
                median(setTimes) / median(plainTimes));
    // median(setPeaks) * 1024 turns KiB into bytes for the ratio to the rows' own bytes.
    std::printf("  resident peak rise          %8.1f MiB  ratio %.2fx to the rows' own bytes (target 1.2x)\n",
                median(setPeaks) / 1024, median(setPeaks) * 1024 / own);
    std::printf("  held by the data set        %8.1f MiB  ratio %.2fx; rows' own bytes (declared widths) %.1f MiB\n",
                held / mib, held / own, own / mib);
}

} // namespace

int main(int argc, char** argv)
{
    // The plain loop alone, as its own process; pos_bench runs this form as its yardstick for the
    // fetch.
    if (argc == 4 && std::string(argv[1]) == "plain") {
        try {
            Plain().run(argv[2], argv[3]);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench: %s\n", e.what());
            return 1;
        }
    }
    // The row count is not checked. runs is held at one or more.
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    // The temporary folder is removed whether or not the benchmark threw, and the exit code is 0
    // either way.
    std::string dir = makeDir();
    try {
        fetchBench(dir, rows, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    fs::remove_all(dir);
    return 0;
}
