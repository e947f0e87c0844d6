/*
 * Makes the tests' company databases and reads them back. makeCompany and runSql hand their work
 * to the command-line tools through run, which raises on a non-zero exit, and both pass the login
 * through isqlEnv's environment lines. loopbackServer reads the running server's state once per
 * process, and LoopbackServer::at turns a relative path into a login under that server's data
 * folder. TempCompany chooses an embedded file or a server file and then builds the schema into
 * it. Session connects one connection to two query, provider and client-dataset chains: one for
 * posting rows, one for single-integer checks.
 */
#include "company.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <random>
#include <stdexcept>
#include <unistd.h>

#include "process.h"

namespace testsupport {

std::vector<std::string> isqlEnv(const Login& l)
{
    // The user is always set, but ISC_PASSWORD is added only for a non-empty password, so with
    // none any ISC_PASSWORD in the test's own environment reaches the child unchanged.
    std::vector<std::string> env{"ISC_USER=" + l.user};
    if (!l.password.empty())
        env.push_back("ISC_PASSWORD=" + l.password);
    return env;
}

void makeCompany(const Login& l, int receipts, const std::string& date, bool existing)
{
    // The script path is joined to POS_SOURCE_DIR at compile time; for receipts 4 the arguments
    // read "-n 4 -d <date>", with the optional flag next and the database always last.
    std::vector<std::string> argv{POS_SOURCE_DIR "/scripts/mkcompany", "-n", std::to_string(receipts), "-d", date};
    if (existing)
        argv.push_back("--existing");
    argv.push_back(l.database);
    run(argv, {}, isqlEnv(l));
}

void runSql(const Login& l, const std::string& sql)
{
    // The SQL reaches isql on its standard input, with the dialect set first and a COMMIT appended
    // so the script's work is kept when the input ends.
    run({ISQL_PROGRAM, "-q", "-bail", l.database}, "SET SQL DIALECT 3;\n" + sql + "\nCOMMIT;\n", isqlEnv(l));
}

Login LoopbackServer::at(const std::string& relativePath) const
{
    // top is the normalised data folder; the loop climbs from the file's folder while the path is
    // longer than top. For data "/d" and "a/b/x.fdb" it hands over "/d/a/b" and then "/d/a", but
    // never "/d" itself.
    const std::filesystem::path file = std::filesystem::path(data) / relativePath;
    const std::string top = std::filesystem::path(data).lexically_normal().string();
    std::filesystem::create_directories(file.parent_path());
    // Only a root test process changes ownership, and when no firebird account exists nothing is
    // handed over and nothing is raised.
    if (geteuid() == 0) {
        // The server runs as the firebird user and makes the file itself.
        if (passwd* fb = getpwnam("firebird"))
            for (auto d = file.parent_path().lexically_normal(); d.string().size() > top.size(); d = d.parent_path())
                if (chown(d.c_str(), fb->pw_uid, fb->pw_gid) != 0)
                    throw std::runtime_error("cannot hand " + d.string() + " to the server");
    }
    return {host + ":" + file.string(), "SYSDBA", password};
}

const LoopbackServer& loopbackServer()
{
    // As a function-local static this is built on the first call only; if the lambda throws, the
    // static stays unbuilt and the next call tries again.
    static const LoopbackServer s = [] {
        const char* state = std::getenv("FBSRV_STATE");
        if (!state)
            throw std::runtime_error("FBSRV_STATE is not set: run these tests through ctest");
        std::map<std::string, std::string> vars;
        std::ifstream in(std::string(state) + "/server.env");
        // Lines without '=' are skipped, and a repeated name keeps its last value.
        for (std::string line; std::getline(in, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                vars[line.substr(0, eq)] = line.substr(eq + 1);
        if (!vars.count("FBSRV_PORT") || !vars.count("FBSRV_DATA"))
            throw std::runtime_error("no server.env in " + std::string(state) + ": is the loopback server started?");
        LoopbackServer srv{"127.0.0.1/" + vars.at("FBSRV_PORT"), vars.at("FBSRV_DATA"), {}};
        std::ifstream pw(std::string(state) + "/sysdba.password");
        // Only the password file's first line is read; a missing or empty file leaves the password
        // empty, which raises.
        std::getline(pw, srv.password);
        if (srv.password.empty())
            throw std::runtime_error("no SYSDBA password in " + std::string(state));
        return srv;
    }();
    return s;
}

TempCompany::TempCompany(Engine engine, const std::string& extraScript)
{
    if (engine == Embedded) {
        // dir_ owns the temporary folder, so the database file goes when the TempCompany does; the
        // login keeps the default user and an empty password.
        dir_ = std::make_unique<TempDir>();
        login_.database = dir_->file("corvane.fdb");
    } else {
        // One server serves every test process of the run, and a file left
        // by an earlier process may bear a reused process id.
        static std::atomic<int> made{0};
        // The process id, a process-wide counter and a random number together keep names apart
        // between threads of one process and from files left behind by an earlier process with the
        // same id.
        const std::string name = "tmp-" + std::to_string(getpid()) + "-" + std::to_string(++made) + "-" +
                                 std::to_string(std::random_device{}()) + ".fdb";
        login_ = loopbackServer().at(name);
    }
    // The schema is made before extraScript, which runs against it; an empty extraScript skips the
    // second step, and an unreadable file raises.
    makeCompany(login_, 0, "2000-01-01");
    if (!extraScript.empty())
        runSql(login_, readFile(extraScript));
}

std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database)
{
    auto dm = std::make_unique<dbx::DataModule>();
    dm->load(readFile(POS_LAYOUT_DATA));
    // The connection named "Corvane" must exist in the stored layout, because find's result is
    // used without a check.
    dm->find<dbx::TSQLConnection>("Corvane")->SetParam("Database", database);
    return dm;
}

Session::Session(const Login& l)
{
    conn_.ConnectionName = "Corvane";
    conn_.DriverName = "Interbase";
    conn_.GetDriverFunc = "getSQLDriverINTERBASE";
    conn_.LibraryName = "dbexpint.dll";
    conn_.VendorLib = "libfbclient.so.2";
    conn_.LoginPrompt = false;
    // The whole parameter list is assigned before the SetParam calls below, which then replace its
    // stored Database, user and password lines; in the other order the list would overwrite them.
    conn_.Params = {
        "DriverName=Interbase",
        "BlobSize=-1",
        "CommitRetain=False",
        "Database=C:\\CORvaneERP2024\\sop\\corvane.fdb",
        "ErrorResourceFile=",
        "LocaleCode=0000",
        "Password=",
        "RoleName=RoleName",
        "ServerCharSet=",
        "SQLDialect=3",
        "Interbase TransIsolation=ReadCommited",
        "User_Name=sysdba",
        "WaitOnLocks=True",
    };
    conn_.SetParam("Database", l.database);
    conn_.SetParam("User_Name", l.user);
    conn_.SetParam("password", l.password);

    // Each chain runs from the client dataset through its provider, found both by name and by
    // pointer, to a query on the shared connection.
    query_.setConnection(&conn_);
    provider_.DataSet = &query_;
    provider_.Options = {dbx::TProviderOption::poAllowCommandText};
    result_.ProviderName = provider_.Name();
    result_.setProvider(&provider_);
    // select reads these columns by name, so any SQL given to it must return ID, PREF, NUMERO,
    // ESTADO, IDI and IDC.
    result_.addField(std::make_unique<dbx::TIntegerField>("ID", false));
    result_.addField(std::make_unique<dbx::TStringField>("PREF", 4, false));
    result_.addField(std::make_unique<dbx::TStringField>("NUMERO", 6, false));
    result_.addField(std::make_unique<dbx::TStringField>("ESTADO", 20, false));
    result_.addField(std::make_unique<dbx::TIntegerField>("IDI", false));
    result_.addField(std::make_unique<dbx::TIntegerField>("IDC", false));

    checkQuery_.setConnection(&conn_);
    checkProvider_.DataSet = &checkQuery_;
    checkProvider_.Options = {dbx::TProviderOption::poAllowCommandText};
    check_.setProvider(&checkProvider_);
    check_.addField(std::make_unique<dbx::TIntegerField>("N", false));
}

std::string Session::postingSql(const std::string& date, bool niif)
{
    std::string quoted = "'" + date + "'";
    // For date d with niif false this gives "select * from recibos_sin_contabilidad('d', 'd',
    // '')", the same date serving as both arguments.
    return std::string("select * from ") + (niif ? "recibos_sin_contabilidad_niif(" : "recibos_sin_contabilidad(") +
           quoted + ", " + quoted + ", '')";
}

std::vector<Row> Session::select(const std::string& sql)
{
    // Closing before CommandText changes and again after reading leaves the dataset closed between
    // calls, so each call opens fresh.
    result_.Close();
    result_.CommandText = sql;
    result_.Open();
    std::vector<Row> rows;
    for (result_.First(); !result_.Eof(); result_.Next()) {
        Row r;
        r.id = result_.FieldByName("ID")->AsInteger();
        r.pref = result_.FieldByName("PREF")->AsString();
        r.numero = result_.FieldByName("NUMERO")->AsString();
        r.estado = result_.FieldByName("ESTADO")->AsString();
        r.idi = result_.FieldByName("IDI")->AsInteger();
        // Only IDC may be null; a null leaves idc empty instead of reading it as a number.
        if (!result_.FieldByName("IDC")->IsNull())
            r.idc = result_.FieldByName("IDC")->AsInteger();
        rows.push_back(std::move(r));
    }
    result_.Close();
    return rows;
}

int Session::count(const std::string& sql)
{
    check_.Close();
    check_.CommandText = sql;
    check_.Open();
    // Exactly one row is required; zero rows or several raise with the SQL in the message.
    if (check_.RecordCount() != 1)
        throw std::runtime_error("expected one row from: " + sql);
    int n = check_.FieldByName("N")->AsInteger();
    check_.Close();
    return n;
}

} // namespace testsupport
