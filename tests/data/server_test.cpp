// The installation's default password reaches a server through the client
// library's own ISC_PASSWORD setting; it is never a constant of the layout.
#include <gtest/gtest.h>

#include <cstdlib>

#include "company.h"
#include "dbx/connection.h"
#include "dbx/datasets.h"

using namespace dbx;

namespace {

class Server : public testing::Test {
protected:
    // Per test, not per suite: a suite set-up that fails is reported as a skip.
    testsupport::TempCompany db{testsupport::TempCompany::OnLoopbackServer};
    const std::string password = testsupport::loopbackServer().password;

    std::string open(const std::string& typed) const
    {
        auto dm = testsupport::layoutOn(db.path());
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
