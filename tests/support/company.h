#pragma once
// Company databases of the tests' own, made from db/company.sql by
// scripts/mkcompany, on the embedded engine or on the loopback server that
// the test run starts; and the connection and result chain through which the
// program posts from them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbx/connection.h"
#include "dbx/datamodule.h"
#include "dbx/datasets.h"
#include "dbx/provider.h"
#include "tempdir.h"

namespace testsupport {

// Where a database is reached and as whom.
struct Login {
    std::string database; // a file, or host/port:file on a server
    std::string user = "SYSDBA";
    std::string password; // empty: none is passed
};

// isql-fb's environment for a login.
std::vector<std::string> isqlEnv(const Login& l);

// scripts/mkcompany: a new company, with receipts demo receipts dated date
// (YYYY-MM-DD); existing loads them into one made before.
void makeCompany(const Login& l, int receipts, const std::string& date, bool existing = false);
// SQL run through isql-fb, stopping at the first error.
void runSql(const Login& l, const std::string& sql);

// The loopback server of the test run (scripts/lib/fbserver.sh), as the
// folder that FBSRV_STATE names describes it. ctest starts it for the tests
// that need it.
struct LoopbackServer {
    std::string host; // 127.0.0.1/port
    std::string data; // its folder for databases
    std::string password; // SYSDBA's

    // SYSDBA's login to a database under the data folder; the folders on
    // the way are made, and handed to the server's user where it runs as one.
    Login at(const std::string& relativePath) const;
};
// Raises when the server is not running.
const LoopbackServer& loopbackServer();

// A new company database without receipts, and then the SQL of
// extraScript (a file) where a test needs more than the company's schema.
// On the embedded engine it lies in a temporary folder that goes with it; on
// the loopback server, in the server's folder, which goes with the server.
class TempCompany {
public:
    enum Engine { Embedded, OnLoopbackServer };

    explicit TempCompany(Engine engine = Embedded, const std::string& extraScript = {});
    const Login& login() const { return login_; }
    const std::string& path() const { return login_.database; }

private:
    std::unique_ptr<TempDir> dir_;
    Login login_;
};

// The stored data layout, its connection pointed at a database.
std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database);

// One row of the posting result.
struct Row {
    int id = 0;
    std::string pref, numero, estado;
    int idi = 0;
    std::optional<int> idc;
};

// The program's connection with its stored parameter lines, the posting
// result chain, and a second chain for the tests' own checks.
class Session {
public:
    explicit Session(const Login& l);
    dbx::TSQLConnection& connection() { return conn_; }

    // The posting run's select for one date (text "yyyy/mm/dd").
    static std::string postingSql(const std::string& date, bool niif);
    // Opens the result chain on sql and returns its rows.
    std::vector<Row> select(const std::string& sql);
    std::vector<Row> post(const std::string& date, bool niif) { return select(postingSql(date, niif)); }
    // The integer column N of a select's single row.
    int count(const std::string& sql);
    // The rows of "select ... from fromWhere".
    int rows(const std::string& fromWhere) { return count("select cast(count(*) as integer) as N from " + fromWhere); }

private:
    dbx::TSQLConnection conn_{"Corvane"};
    dbx::TSQLQuery query_{"SQLQuery1"};
    dbx::TDataSetProvider provider_{"PRepArticulos"};
    dbx::TClientDataSet result_{"CRepArticulos"};
    dbx::TSQLQuery checkQuery_{"SQLCheck"};
    dbx::TDataSetProvider checkProvider_{"PCheck"};
    dbx::TClientDataSet check_{"CCheck"};
};

} // namespace testsupport
