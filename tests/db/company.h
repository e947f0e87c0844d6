#pragma once
// A company database of the test's own, made by scripts/mkcompany, and the
// connection and result chain through which the program posts from it.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "dbx/components.h"

namespace dbtest {

// Where a database is reached and as whom.
struct Login {
    std::string database; // a file, or host/port:file on a server
    std::string user = "SYSDBA";
    std::string password; // empty: none is passed
};

// A program running beside the test, with pipes on its standard streams.
class Child {
public:
    // env: NAME=value lines that replace or add to the test's environment.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});
    ~Child(); // kills what still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void write(const std::string& text);
    void closeInput();
    // One line of its output, without the line end; raises when the output
    // ends or nothing comes within the seconds given.
    std::string readLine(int seconds = 120);
    // The rest of its output, then its wait status.
    int wait(std::string* rest = nullptr);

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// Runs a program to its end; raises with its output unless it exits with 0.
std::string run(const std::vector<std::string>& argv, const std::string& input = {},
                const std::vector<std::string>& env = {});

// isql-fb's environment for a login.
std::vector<std::string> isqlEnv(const Login& l);

// scripts/mkcompany: a new company, with receipts demo receipts dated date
// (YYYY-MM-DD); existing loads them into one made before.
void makeCompany(const Login& l, int receipts, const std::string& date, bool existing = false);
// SQL run through isql-fb, stopping at the first error.
void runSql(const Login& l, const std::string& sql);

// A temporary folder, removed with what it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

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

private:
    dbx::TSQLConnection conn_{"Corvane"};
    dbx::TSQLQuery query_{"SQLQuery1"};
    dbx::TDataSetProvider provider_{"PRepArticulos"};
    dbx::TClientDataSet result_{"CRepArticulos"};
    dbx::TSQLQuery checkQuery_{"SQLCheck"};
    dbx::TDataSetProvider checkProvider_{"PCheck"};
    dbx::TClientDataSet check_{"CCheck"};
};

} // namespace dbtest
