// The installation's default password reaches a server through the client
// library's own ISC_PASSWORD setting; it is never a constant of the layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dbx/components.h"
#include "fixture.h"

using namespace dbx;

namespace {

const std::string kServer = std::string(DBX_SOURCE_DIR) + "/scripts/lib/fbserver.sh";

class Server : public testing::Test {
protected:
    std::string state, database, password;

    // Per test, not per suite: a suite set-up that fails is reported as a skip.
    void SetUp() override
    {
        std::string t = (std::filesystem::temp_directory_path() / "dbxsrv-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(t.data()));
        state = t;
        ASSERT_EQ(std::system(("'" + kServer + "' start '" + state + "' >/dev/null").c_str()), 0);
        std::string port, data;
        std::ifstream env(state + "/server.env");
        for (std::string line; std::getline(env, line);) {
            if (line.rfind("FBSRV_PORT=", 0) == 0) port = line.substr(11);
            if (line.rfind("FBSRV_DATA=", 0) == 0) data = line.substr(11);
        }
        std::ifstream(state + "/sysdba.password") >> password;
        database = "127.0.0.1/" + port + ":" + data + "/x.fdb";
        std::string script = state + "/create.sql";
        std::ofstream(script) << "create database '" << database << "' user 'SYSDBA';\ncommit;\n";
        std::string cmd = "ISC_PASSWORD=$(cat '" + state + "/sysdba.password') isql-fb -q -b -i '" + script + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    void TearDown() override
    {
        if (state.empty())
            return;
        std::system(("'" + kServer + "' stop '" + state + "' >/dev/null").c_str());
        std::filesystem::remove_all(state);
    }

    std::string open(const std::string& typed) const
    {
        auto dm = dbxtest::layoutOn(database);
        auto* conn = dm->find<TSQLConnection>("Corvane");
        if (!typed.empty())
            conn->SetParam("password", typed);
        auto* crep = dm->find<TClientDataSet>("CRepArticulos");
        crep->CommandText = "select 1 as id, 'a' as pref, 'b' as numero, 'c' as estado, 2 as idi, 3 as idc from rdb$database";
        try {
            crep->Open();
        } catch (const plat::Exception& e) {
            return e.what();
        }
        return crep->RecordCount() == 1 ? "opened" : "empty";
    }
};

TEST_F(Server, DefaultPasswordComesFromTheEnvironmentAndATypedOneWins)
{
    const std::string refused = "SQL Server Error: Your user name and password are not defined. "
                                "Ask your database administrator to set up a Firebird login";
    unsetenv("ISC_PASSWORD");
    EXPECT_EQ(open(""), refused);
    EXPECT_EQ(open(password), "opened");
    setenv("ISC_PASSWORD", password.c_str(), 1);
    EXPECT_EQ(open(""), "opened");
    EXPECT_EQ(open("wrong-" + password), refused);
    unsetenv("ISC_PASSWORD");
}

} // namespace
