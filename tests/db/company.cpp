/*
 * Supports the database tests. Child runs a program with pipes on its standard input and output,
 * and its standard error merged into the output. run drives a Child to its end and raises on a
 * non-zero exit, and makeCompany and runSql use run to call scripts/mkcompany and isql-fb with the
 * login in the environment. TempDir owns a temporary folder. Session wires one connection to two
 * query, provider and client chains: one for the posting result's six columns and one for
 * single-number checks.
 */
#include "company.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace dbtest {

namespace {

// Joins the arguments with single spaces for error messages.
std::string describe(const std::vector<std::string>& argv)
{
    std::string s;
    for (const auto& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

std::vector<std::string> mergedEnv(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    // The name keeps its '=' so FOO= and FOOBAR= differ; a line without '=' yields an empty name,
    // since npos + 1 wraps to 0.
    auto nameOf = [](const std::string& line) { return line.substr(0, line.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
        std::string line(*e);
        bool replaced = false;
        for (const auto& x : extra)
            replaced = replaced || nameOf(x) == nameOf(line);
        if (!replaced)
            env.push_back(line);
    }
    // The given lines go last, after every inherited line of the same name has been dropped; a
    // name that is not inherited is simply added.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

} // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    // Everything exec needs is made before the fork: the child only execs.
    std::vector<std::string> envLines = mergedEnv(env);
    std::vector<char*> args, envp;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : envLines)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    signal(SIGPIPE, SIG_IGN); // a child that died shows in its status, not by killing the test
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program, except the three duplicated onto
    // its standard streams, so its output ends when it exits.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe: " + std::string(strerror(errno)));
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork: " + std::string(strerror(errno)));
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        // execve takes args[0] as a path with no PATH search; if it fails, the child's exit status
        // is 127.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    // The parent drops the child's ends, or reads from out_ would never see end of file.
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
}

Child::~Child()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    closeInput();
    if (out_ >= 0)
        close(out_);
}

void Child::write(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        // Partial writes are resumed from done, and EINTR retries the write.
        ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("write to child: " + std::string(strerror(errno)));
        done += static_cast<std::size_t>(n);
    }
}

void Child::closeInput()
{
    if (in_ >= 0)
        close(in_);
    in_ = -1;
}

std::string Child::readLine(int seconds)
{
    for (;;) {
        // Whole lines already read are handed out first, and only then is the pipe polled again,
        // so one read holding several lines serves several calls.
        if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        pollfd p{out_, POLLIN, 0};
        // The timeout restarts after each read, so seconds bounds each wait for output, not the
        // whole line.
        int r = poll(&p, 1, seconds * 1000);
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            throw std::runtime_error("no output from the child within " + std::to_string(seconds) + " s; so far: " + buffer_);
        char buf[4096];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0)
            throw std::runtime_error("the child's output ended; last text: " + buffer_);
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

int Child::wait(std::string* rest)
{
    // Closing the input first lets a child that reads to end of input finish.
    closeInput();
    std::string text = std::move(buffer_);
    char buf[4096];
    ssize_t n;
    while ((n = read(out_, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (rest)
        *rest = std::move(text);
    return status;
}

// All input is written and the input closed before any output is read.
std::string run(const std::vector<std::string>& argv, const std::string& input, const std::vector<std::string>& env)
{
    Child c(argv, env);
    c.write(input);
    std::string output;
    int status = c.wait(&output);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(describe(argv) + " failed: " + output);
    return output;
}

std::vector<std::string> isqlEnv(const Login& l)
{
    // With an empty password no ISC_PASSWORD is added, so one inherited from the test's
    // environment stays in effect.
    std::vector<std::string> env{"ISC_USER=" + l.user};
    if (!l.password.empty())
        env.push_back("ISC_PASSWORD=" + l.password);
    return env;
}

void makeCompany(const Login& l, int receipts, const std::string& date, bool existing)
{
    std::vector<std::string> argv{POS_SOURCE_DIR "/scripts/mkcompany", "-n", std::to_string(receipts), "-d", date};
    if (existing)
        argv.push_back("--existing");
    argv.push_back(l.database);
    run(argv, {}, isqlEnv(l));
}

void runSql(const Login& l, const std::string& sql)
{
    // SET SQL DIALECT 3 comes before the caller's SQL and COMMIT after it; -bail makes isql-fb
    // stop at the first error, and run raises when it exits non-zero.
    run({ISQL_PROGRAM, "-q", "-bail", l.database}, "SET SQL DIALECT 3;\n" + sql + "\nCOMMIT;\n", isqlEnv(l));
}

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "dbtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Session::Session(const Login& l)
{
    conn_.ConnectionName = "Corvane";
    conn_.DriverName = "Interbase";
    conn_.GetDriverFunc = "getSQLDriverINTERBASE";
    conn_.LibraryName = "dbexpint.dll";
    conn_.VendorLib = "libfbclient.so.2";
    conn_.LoginPrompt = false;
    // These are the lines as the stored layout holds them. The three SetParam calls below match
    // Database, User_Name and Password without regard to case and replace them in place, and an
    // empty password removes the Password line.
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

    query_.setConnection(&conn_);
    provider_.DataSet = &query_;
    provider_.Options = {dbx::TProviderOption::poAllowCommandText};
    result_.ProviderName = provider_.Name();
    result_.setProvider(&provider_);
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
    // The date is both bounds, and the third argument is empty; for date d and niif false this
    // gives: select * from recibos_sin_contabilidad('d', 'd', '').
    return std::string("select * from ") + (niif ? "recibos_sin_contabilidad_niif(" : "recibos_sin_contabilidad(") +
           quoted + ", " + quoted + ", '')";
}

std::vector<Row> Session::select(const std::string& sql)
{
    // Closing first lets CommandText change; the result is closed again once its rows are copied.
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
        // IDC alone is checked for null; a null leaves idc empty.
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
    // Zero rows or several rows raise rather than returning a count.
    if (check_.RecordCount() != 1)
        throw std::runtime_error("expected one row from: " + sql);
    int n = check_.FieldByName("N")->AsInteger();
    check_.Close();
    return n;
}

} // namespace dbtest
