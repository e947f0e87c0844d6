/*
 * Builds a Firebird database for one test and a data layout pointed at it. TempDatabase makes a
 * private temporary folder, writes a script there that creates test.fdb and runs the given SQL,
 * runs it with isql-fb, and removes the folder when destroyed. layoutOn loads the stored layout
 * and points its connection at any database file, such as path() or a copy().
 */
#include "fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dbxtest {

namespace fs = std::filesystem;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempDatabase::TempDatabase(const std::string& scriptPath)
{
    std::string tmpl = (fs::temp_directory_path() / "dbxtest-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX of the string in place, so tmpl then holds the
    // folder's real name.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot make a temporary folder");
    dir_ = tmpl;
    path_ = dir_ + "/test.fdb";
    std::string script = dir_ + "/create.sql";
    {
        std::ofstream out(script);
        // The caller's script is wrapped between a create database line for path_ and a final
        // commit.
        out << "create database '" << path_ << "' user 'SYSDBA';\n" << readFile(scriptPath) << "\ncommit;\n";
    }
    std::string log = dir_ + "/isql.log";
    std::string cmd = "isql-fb -q -b -i '" + script + "' >'" + log + "' 2>&1";
    // isql-fb's output is kept in the log only to become the error text when it exits non-zero.
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("isql-fb could not create the test database: " + readFile(log));
}

TempDatabase::~TempDatabase()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

std::string TempDatabase::copy(const std::string& name) const
{
    std::string to = dir_ + "/" + name;
    fs::copy_file(path_, to, fs::copy_options::overwrite_existing);
    return to;
}

std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database)
{
    auto dm = std::make_unique<dbx::DataModule>();
    dm->load(readFile(DBX_LAYOUT));
    dm->find<dbx::TSQLConnection>("Corvane")->SetParam("Database", database);
    return dm;
}

} // namespace dbxtest
