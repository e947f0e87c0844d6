// Side by side timings of the data layer against the plain client library
// and against isql-fb. Prints figures; fails nothing.
//
//   dbx_bench [ROWS] [RECEIPTS]   (defaults 1000000 and 10000)
#include <ibase.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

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

#include "dbx/components.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const kClient = "libfbclient.so.2";

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void sh(const std::string& cmd)
{
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("failed: " + cmd);
}

// Resident memory once the allocator has handed back the pages it holds free.
long residentKiB()
{
    malloc_trim(0);
    std::ifstream in("/proc/self/statm");
    long size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database)
{
    auto dm = std::make_unique<dbx::DataModule>();
    dm->load(readFile(std::string(DBX_SOURCE_DIR) + "/forms/layout/Plovex.data.json"));
    dm->find<dbx::TSQLConnection>("Corvane")->SetParam("Database", database);
    return dm;
}

// The client library's own fetch loop over a select, touching every value.
struct Plain {
#define FN(f) decltype(&::f) f = reinterpret_cast<decltype(&::f)>(need(#f));
    void* lib = dlopen(kClient, RTLD_NOW);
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
        ISC_STATUS st[ISC_STATUS_LENGTH]{};
        isc_db_handle db = 0;
        std::string dpb{static_cast<char>(isc_dpb_version1), static_cast<char>(isc_dpb_user_name), 6};
        dpb += "sysdba";
        check(isc_attach_database(st, 0, database.c_str(), &db, static_cast<short>(dpb.size()), dpb.data()), st);
        char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait};
        struct { isc_db_handle* db; int len; char* tpb; } teb{&db, sizeof tpb, tpb};
        isc_tr_handle tr = 0;
        check(isc_start_multiple(st, &tr, 1, &teb), st);
        isc_stmt_handle stmt = 0;
        check(isc_dsql_allocate_statement(st, &db, &stmt), st);
        std::vector<char> daBytes(XSQLDA_LENGTH(32));
        auto* da = reinterpret_cast<XSQLDA*>(daBytes.data());
        da->version = SQLDA_VERSION1;
        da->sqln = 32;
        check(isc_dsql_prepare(st, &tr, &stmt, 0, sql.c_str(), 3, da), st);
        std::vector<std::vector<char>> bufs(da->sqld);
        std::vector<short> nulls(da->sqld);
        for (int i = 0; i < da->sqld; ++i) {
            bufs[i].resize(da->sqlvar[i].sqllen + 2);
            da->sqlvar[i].sqldata = bufs[i].data();
            da->sqlvar[i].sqlind = &nulls[i];
        }
        check(isc_dsql_execute(st, &tr, &stmt, SQLDA_VERSION1, nullptr), st);
        std::size_t rows = 0, touched = 0;
        ISC_STATUS rc;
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
        return rows + (touched & 0);
    }
};

std::string makeDir()
{
    std::string t = (fs::temp_directory_path() / "dbxbench-XXXXXX").string();
    if (!mkdtemp(t.data()))
        throw std::runtime_error("no temporary folder");
    return t;
}

void fetchBench(const std::string& dir, long rows)
{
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
    sh("isql-fb -q -b -i '" + dir + "/rows.sql' >/dev/null");
    std::string sql = "select * from gen_rows(" + std::to_string(rows) + ")";

    Plain plain;
    double bestPlain = 1e9, bestSet = 1e9;
    std::size_t held = 0;
    long rssDelta = 0;
    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        std::size_t n = plain.run(db, sql);
        bestPlain = std::min(bestPlain, seconds(t0));
        if (n != static_cast<std::size_t>(rows))
            throw std::runtime_error("plain loop read a wrong number of rows");

        auto dm = layoutOn(db);
        auto* crep = dm->find<dbx::TClientDataSet>("CRepArticulos");
        crep->CommandText = sql;
        long before = residentKiB();
        t0 = Clock::now();
        crep->Open();
        bestSet = std::min(bestSet, seconds(t0));
        rssDelta = residentKiB() - before;
        if (crep->RecordCount() != rows)
            throw std::runtime_error("data set read a wrong number of rows");
        held = crep->HeldBytes();
    }
    // The rows' own bytes: three 32-bit integers and the text as returned.
    double own = (12.0 + 4 + 6 + 13) * rows;
    double declared = 42.0 * rows;
    std::printf("(a) %ld rows of the posting result's shape from a selectable procedure\n", rows);
    std::printf("    plain client fetch loop   %8.3f s\n", bestPlain);
    std::printf("    CRepArticulos open        %8.3f s   ratio %.2fx (target within 1.3x)\n", bestSet, bestSet / bestPlain);
    std::printf("    held by the data set      %8.1f MiB  (resident growth while open %.1f MiB)\n", held / 1048576.0, rssDelta / 1024.0);
    std::printf("    rows' own bytes           %8.1f MiB  ratio %.2fx (target under 2x); declared widths %.1f MiB, ratio %.2fx\n",
                own / 1048576.0, held / own, declared / 1048576.0, held / declared);
}

void postingBench(const std::string& dir, int receipts)
{
    std::string mk = std::string(DBX_SOURCE_DIR) + "/scripts/mkcompany";
    if (!fs::exists(mk)) {
        std::printf("(b) skipped: scripts/mkcompany is not there\n");
        return;
    }
    const char* date = "2026-01-15";
    std::string base = dir + "/company.fdb";
    sh("'" + mk + "' -n " + std::to_string(receipts) + " -d " + date + " '" + base + "' >/dev/null");
    std::string select = "select * from recibos_sin_contabilidad('2026/01/15', '2026/01/15', '')";
    double bestLayer = 1e9, bestIsql = 1e9;
    int posted = 0;
    for (int round = 0; round < 3; ++round) {
        std::string a = dir + "/a.fdb", b = dir + "/b.fdb";
        fs::copy_file(base, a, fs::copy_options::overwrite_existing);
        fs::copy_file(base, b, fs::copy_options::overwrite_existing);

        auto t0 = Clock::now();
        {
            auto dm = layoutOn(a);
            auto* crep = dm->find<dbx::TClientDataSet>("CRepArticulos");
            crep->CommandText = select;
            crep->Open();
            posted = crep->RecordCount();
        }
        bestLayer = std::min(bestLayer, seconds(t0));

        std::ofstream s(dir + "/post.sql");
        s << "connect '" << b << "' user 'SYSDBA';\n" << select << ";\ncommit;\n";
        s.close();
        t0 = Clock::now();
        sh("isql-fb -q -b -i '" + dir + "/post.sql' >/dev/null");
        bestIsql = std::min(bestIsql, seconds(t0));
    }
    std::printf("(b) posting %d receipts (%d rows came back)\n", receipts, posted);
    std::printf("    isql-fb, same select       %8.3f s\n", bestIsql);
    std::printf("    data layer                 %8.3f s   ratio %.2fx (target within 1.1x)\n", bestLayer, bestLayer / bestIsql);
}

} // namespace

int main(int argc, char** argv)
{
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    int receipts = argc > 2 ? std::atoi(argv[2]) : 10000;
    std::string dir = makeDir();
    try {
        fetchBench(dir, rows);
        postingBench(dir, receipts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
    }
    fs::remove_all(dir);
    return 0;
}
