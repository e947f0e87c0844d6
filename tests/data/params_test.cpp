/*
 * Tests how TSQLConnection edits and reads its Name=value Params lines, and how readConnectOptions
 * turns such a list into connection settings. Names match without regard to case, and the first
 * matching line is the one read or replaced. The stored list below is the one the layout holds.
 */
#include <gtest/gtest.h>

#include "dbx/connection.h"

using namespace dbx;

namespace {

const std::vector<std::string> kStored = {
    "DriverName=Interbase", "BlobSize=-1", "CommitRetain=False", "Database=C:\\CORvaneERP2024\\sop\\corvane.fdb",
    "ErrorResourceFile=", "LocaleCode=0000", "Password=", "RoleName=RoleName", "ServerCharSet=", "SQLDialect=3",
    "Interbase TransIsolation=ReadCommited", "User_Name=sysdba", "WaitOnLocks=True"};

// One SetParam call on the stored list and what it should leave; count is the list's length
// afterwards.
struct SetCase {
    const char* name;
    const char* value;
    int line;             // where the line is expected, -1: gone
    const char* expected; // the line there
    std::size_t count;
};

class SetParamTest : public testing::TestWithParam<SetCase> {};

TEST_P(SetParamTest, ReplacesInPlaceAppendsOrRemoves)
{
    const SetCase& c = GetParam();
    TSQLConnection conn("Corvane");
    conn.Params = kStored;
    conn.SetParam(c.name, c.value);
    ASSERT_EQ(conn.Params.size(), c.count);
    if (c.line >= 0) {
        EXPECT_EQ(conn.Params[c.line], c.expected);
    }
    // Holds in every case: a removed or never present name reads back as the empty string it was
    // set to.
    EXPECT_EQ(conn.ParamValue(c.name), c.value);
}

INSTANTIATE_TEST_SUITE_P(Params, SetParamTest, testing::Values(
    SetCase{"Database", "srv:/datos/01/corvane.fdb", 3, "Database=srv:/datos/01/corvane.fdb", 13},
    SetCase{"password", "s3cret", 6, "password=s3cret", 13},
    SetCase{"USER_NAME", "clerk", 11, "USER_NAME=clerk", 13},
    SetCase{"Timeout", "5", 13, "Timeout=5", 14},
    SetCase{"RoleName", "", -1, "", 12},
    SetCase{"Nothing", "", -1, "", 13}));

TEST(Params, ValueIsFoundWithoutRegardToCaseAndFirstLineWins)
{
    TSQLConnection conn("c");
    conn.Params = {"a=1", "B=2", "b=3", "noequals"};
    EXPECT_EQ(conn.ParamValue("A"), "1");
    // B=2 comes before b=3, so b reads 2, and SetParam below rewrites that first line only.
    EXPECT_EQ(conn.ParamValue("b"), "2");
    // A line without '=' gives no value even when its text equals the name.
    EXPECT_EQ(conn.ParamValue("noequals"), "");
    EXPECT_EQ(conn.ParamValue("missing"), "");
    conn.SetParam("b", "9");
    EXPECT_EQ(conn.Params, (std::vector<std::string>{"a=1", "b=9", "b=3", "noequals"}));
}

TEST(ConnectOptions, StoredListReadsAsReadCommittedWaitingHardCommit)
{
    ConnectOptions o = readConnectOptions(kStored, "Interbase");
    // The stored spelling ReadCommited is expected to read as ReadCommitted.
    EXPECT_EQ(o.isolation, TransIsolation::ReadCommitted);
    EXPECT_TRUE(o.waitOnLocks);
    EXPECT_FALSE(o.commitRetain);
    EXPECT_EQ(o.roleName, "RoleName");
    EXPECT_EQ(o.userName, "sysdba");
    EXPECT_EQ(o.password, "");
    EXPECT_EQ(o.charSet, "");
    EXPECT_EQ(o.sqlDialect, 3);
    EXPECT_EQ(o.database, "C:\\CORvaneERP2024\\sop\\corvane.fdb");
}

struct ReadCase {
    std::vector<std::string> params;
    const char* driver;
    TransIsolation isolation;
    bool wait;
    bool retain;
};

class ReadOptionsTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadOptionsTest, IsolationAndFlags)
{
    const ReadCase& c = GetParam();
    ConnectOptions o = readConnectOptions(c.params, c.driver);
    EXPECT_EQ(o.isolation, c.isolation);
    EXPECT_EQ(o.waitOnLocks, c.wait);
    EXPECT_EQ(o.commitRetain, c.retain);
}

// The isolation key is the driver name followed by TransIsolation. Under driver Firebird the
// Interbase key is not read, and a space after '=' leaves the value unrecognised; both give
// ReadCommitted. Flags are true only for the word true in any case, with surrounding spaces
// allowed, so yes and 1 read as false.
INSTANTIATE_TEST_SUITE_P(Params, ReadOptionsTest, testing::Values(
    ReadCase{{"Interbase TransIsolation=RepeatableRead"}, "Interbase", TransIsolation::RepeatableRead, false, false},
    ReadCase{{"interbase transisolation=DIRTYREAD"}, "Interbase", TransIsolation::DirtyRead, false, false},
    ReadCase{{"Interbase TransIsolation= RepeatableRead"}, "Interbase", TransIsolation::ReadCommitted, false, false},
    ReadCase{{"Interbase TransIsolation=RepeatableRead"}, "Firebird", TransIsolation::ReadCommitted, false, false},
    ReadCase{{"WaitOnLocks= true ", "CommitRetain=TRUE"}, "Interbase", TransIsolation::ReadCommitted, true, true},
    ReadCase{{"WaitOnLocks=yes", "CommitRetain=1"}, "Interbase", TransIsolation::ReadCommitted, false, false},
    ReadCase{{"waitonlocks=tRuE"}, "Interbase", TransIsolation::ReadCommitted, true, false}));

TEST(ConnectOptions, RoleCharSetAndDatabaseAreTrimmed)
{
    ConnectOptions o = readConnectOptions(
        {"RoleName=  Clerk \t", "ServerCharSet= WIN1252 ", "Database= /data/x.fdb ", "User_Name= sysdba"}, "Interbase");
    EXPECT_EQ(o.roleName, "Clerk");
    EXPECT_EQ(o.charSet, "WIN1252");
    EXPECT_EQ(o.database, "/data/x.fdb");
    // User_Name is taken as written, with its leading space kept.
    EXPECT_EQ(o.userName, " sysdba");
}

} // namespace
