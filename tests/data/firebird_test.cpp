// The data components on a real embedded Firebird database.
#include <gtest/gtest.h>

#include <map>

#include "dbx/components.h"
#include "company.h"

using namespace dbx;

namespace {

// Opens ds and returns the plat::Exception text, checking that the failure left the dataset
// closed. The "(opened)" result makes a comparison with an expected error fail with a readable
// value; other exception types pass through.
std::string openError(TDataSet* ds)
{
    try {
        ds->Open();
    } catch (const plat::Exception& e) {
        EXPECT_FALSE(ds->Active());
        return e.what();
    }
    return "(opened)";
}

class Firebird : public testing::Test {
protected:
    // Each test gets its own embedded company database. db must be declared before dm, which is
    // built from db.path() during member initialization, and conn and crep are looked up in dm
    // after that.
    testsupport::TempCompany db{testsupport::TempCompany::Embedded, DBX_PROCEDURES};
    std::unique_ptr<DataModule> dm = testsupport::layoutOn(db.path());
    TSQLConnection* conn = dm->find<TSQLConnection>("Corvane");
    TClientDataSet* crep = dm->find<TClientDataSet>("CRepArticulos");

    // A number read through a connection of its own.
    static std::int64_t scalar(const std::string& database, const std::string& sql)
    {
        // A separate layout means a separate connection, so the count shows only what the
        // fixture's connection has committed.
        auto other = testsupport::layoutOn(database);
        auto* q = other->find<TSQLQuery>("SQLQuery1");
        q->SQL = sql;
        DataPacket p = q->ReadAll();
        EXPECT_EQ(p.rowCount(), 1u);
        // Expects exactly one row whose first column is a 64-bit integer; std::get throws
        // bad_variant_access for any other kind.
        return std::get<std::int64_t>(p.value(0, 0));
    }
};

TEST_F(Firebird, PostingSelectIsCommittedAndASecondRunFindsNothing)
{
    crep->CommandText = "select * from post_rows('')";
    // Opening the client dataset is enough to connect, and the layout's SQLQuery1 is left closed.
    crep->Open();
    EXPECT_TRUE(conn->Connected());
    EXPECT_FALSE(dm->find<TSQLQuery>("SQLQuery1")->Active());
    ASSERT_EQ(crep->RecordCount(), 3);
    std::vector<std::string> seen;
    // IDC is read through the persistent field object CRepArticulosIDC, found by name, instead of
    // through FieldByName.
    for (crep->First(); !crep->Eof(); crep->Next())
        seen.push_back(std::to_string(crep->FieldByName("ID")->AsInteger()) + " " + crep->FieldByName("PREF")->AsString() +
                       " " + crep->FieldByName("NUMERO")->AsString() + " " + crep->FieldByName("ESTADO")->AsString() +
                       " " + std::to_string(crep->FieldByName("IDI")->AsInteger()) + " " +
                       std::to_string(dm->find<TField>("CRepArticulosIDC")->AsInteger()));
    EXPECT_EQ(seen, (std::vector<std::string>{"1 PV01 000001 CONTABILIZADO 10 1", "2 PV01 000002 CONTABILIZADO 20 2",
                                              "3 PV02 000001 CONTABILIZADO 30 3"}));
    // Row indexes are zero-based, so row 2 is the third record, the one with PV02.
    EXPECT_EQ(crep->DisplayText(2, *crep->FieldByName("PREF")), "PV02");

    // Three asiento rows and no recibo left with posted = 0 show that the posting was committed,
    // not just returned.
    EXPECT_EQ(scalar(db.path(), "select count(*) from asiento"), 3);
    EXPECT_EQ(scalar(db.path(), "select count(*) from recibo where posted = 0"), 0);

    crep->Close();
    EXPECT_EQ(crep->RecordCount(), 0);
    // The second run finds nothing left to post, so the reopened dataset is active yet empty.
    crep->Open();
    EXPECT_TRUE(crep->Active());
    EXPECT_TRUE(crep->IsEmpty());
}

TEST_F(Firebird, FailedStatementRollsBackEverything)
{
    crep->CommandText = "select * from post_then_fail";
    std::string err = openError(crep);
    // rfind(text, 0) == 0 checks that err starts with the text.
    EXPECT_EQ(err.rfind("SQL Server Error: exception", 0), 0u) << err;
    EXPECT_NE(err.find("Posting failed"), std::string::npos) << err;
    // No asiento rows and no recibo marked posted remain, so the whole statement was undone.
    EXPECT_EQ(scalar(db.path(), "select count(*) from asiento"), 0);
    EXPECT_EQ(scalar(db.path(), "select count(*) from recibo where posted = 1"), 0);

    crep->CommandText = "select * from post_rows('')";
    // The same connection still works and finds all three receipts still unposted.
    crep->Open();
    EXPECT_EQ(crep->RecordCount(), 3);
}

TEST_F(Firebird, FailedCommitIsAnErrorAndKeepsNothing)
{
    crep->CommandText = "select * from post_fail_at_commit";
    std::string err = openError(crep);
    // A failure at commit reaches the caller as the same kind of server error, and both counts
    // show nothing was kept.
    EXPECT_EQ(err.rfind("SQL Server Error: exception", 0), 0u) << err;
    EXPECT_NE(err.find("FAIL_COMMIT"), std::string::npos) << err;
    EXPECT_EQ(scalar(db.path(), "select count(*) from asiento"), 0);
    EXPECT_EQ(scalar(db.path(), "select count(*) from recibo where posted = 1"), 0);
}

TEST_F(Firebird, CommitRetainKeepsOneTransactionYetCommitsEachStatement)
{
    // With CommitRetain each statement is committed, as the count from another connection shows,
    // yet the transaction id stays the same across reads.
    conn->SetParam("CommitRetain", "True");
    crep->CommandText = "select * from post_rows('')";
    crep->Open();
    EXPECT_EQ(crep->RecordCount(), 3);
    EXPECT_EQ(scalar(db.path(), "select count(*) from asiento"), 3);

    auto* q = dm->find<TSQLQuery>("SQLQuery1");
    q->SQL = "select current_transaction from rdb$database";
    auto first = std::get<std::int64_t>(q->ReadAll().value(0, 0));
    EXPECT_EQ(std::get<std::int64_t>(q->ReadAll().value(0, 0)), first);
    // Closing the connection ends that transaction; the next ReadAll connects again and gets a new
    // id.
    conn->Close();
    EXPECT_NE(std::get<std::int64_t>(q->ReadAll().value(0, 0)), first);
}

TEST_F(Firebird, ServerErrorsGiveTheInterpretedLines)
{
    crep->CommandText = "select from nowhere";
    // Server errors read "SQL Server Error: " followed by the server's interpreted lines joined
    // with newlines.
    EXPECT_EQ(openError(crep).rfind("SQL Server Error: Dynamic SQL Error\nSQL error code = -104\nToken unknown", 0), 0u);
    crep->CommandText = "select * from recibos_sin_nada('')";
    std::string err = openError(crep);
    EXPECT_EQ(err.rfind("SQL Server Error: Dynamic SQL Error\nSQL error code = -204\n", 0), 0u) << err;
    // The unknown procedure is named in upper case in the text.
    EXPECT_NE(err.find("RECIBOS_SIN_NADA"), std::string::npos) << err;
}

TEST_F(Firebird, WrongDatabasePathGivesTheServerText)
{
    // A path under a folder that does not exist.
    std::string missing = db.path() + ".missing/corvane.fdb";
    conn->SetParam("Database", missing);
    crep->CommandText = "select * from post_rows('')";
    std::string err = openError(crep);
    EXPECT_EQ(err.rfind("SQL Server Error: I/O error during \"open\" operation for file \"" + missing + "\"\n", 0), 0u)
        << err;
    // A failed connect leaves the connection closed, and opening it directly raises EDatabaseError
    // again.
    EXPECT_FALSE(conn->Connected());
    EXPECT_THROW(conn->Open(), EDatabaseError);
}

TEST_F(Firebird, DriverAndClientLibraryNamesAreChecked)
{
    struct Case {
        // Pointer to the connection setting that the case breaks, so one loop covers all three
        // settings.
        std::string TSQLConnection::*setting;
        const char* value;
        const char* text;
    };
    for (const Case& c : {Case{&TSQLConnection::VendorLib, "libfbclient-missing.so.2", "Unable to Load libfbclient-missing.so.2"},
                          Case{&TSQLConnection::LibraryName, "dbxfb.dll", "Unable to Load dbxfb.dll"},
                          Case{&TSQLConnection::GetDriverFunc, "getSQLDriverFIREBIRD",
                               "Unable to Find Procedure getSQLDriverFIREBIRD"}}) {
        // A fresh layout for each case, so only one setting is wrong at a time.
        auto fresh = testsupport::layoutOn(db.path());
        auto* cn = fresh->find<TSQLConnection>("Corvane");
        cn->*c.setting = c.value;
        auto* cds = fresh->find<TClientDataSet>("CPuntos");
        // The same text comes from opening a dataset and from opening the connection itself.
        EXPECT_EQ(openError(cds), c.text);
        EXPECT_FALSE(cn->Connected());
        try {
            cn->Open();
            ADD_FAILURE() << "opened with " << c.value;
        } catch (const EDatabaseError& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    auto fresh = testsupport::layoutOn(db.path());
    // Unlike dbxfb.dll, this library name is accepted and the dataset opens.
    fresh->find<TSQLConnection>("Corvane")->LibraryName = "DBEXPINT.DLL";
    EXPECT_NO_THROW(fresh->find<TClientDataSet>("CPuntos")->Open());
}

TEST_F(Firebird, PointOfSaleTableIsReadWhole)
{
    auto* cpun = dm->find<TClientDataSet>("CPuntos");
    // The client dataset takes every row through TPuntos, which is closed again once the rows are
    // held.
    cpun->Open();
    EXPECT_FALSE(dm->find<TSQLTable>("TPuntos")->Active());
    ASSERT_EQ(cpun->RecordCount(), 2);
    EXPECT_EQ(cpun->FieldByName("PTVT_NOM")->AsString(), "Caja principal");
    EXPECT_EQ(cpun->FieldByName("TERC_NIT")->AsString(), "900123456");
    EXPECT_EQ(cpun->FieldByName("SUCU_ID")->AsInteger(), 1);
    cpun->Next();
    EXPECT_EQ(cpun->FieldByName("BODE_COD")->AsString(), "02");
    // The second row has a null CAJA_ID and an empty PTVT_RESP.
    EXPECT_TRUE(cpun->FieldByName("CAJA_ID")->IsNull());
    EXPECT_EQ(cpun->FieldByName("PTVT_RESP")->AsString(), "");

    cpun->Close();
    cpun->CommandText = "select * from recibo";
    // CPuntos refuses a changed CommandText, and reports it when opened.
    EXPECT_EQ(openError(cpun), "CommandText changes are not allowed");
}

TEST_F(Firebird, ClosingTheConnectionKeepsClientRowsAndReopensWithCurrentParams)
{
    auto* query = dm->find<TSQLQuery>("SQLQuery1");
    crep->CommandText = "select * from post_rows('')";
    crep->Open();
    query->SQL = "select * from recibo";
    query->Open();
    // Closing the connection closes the query that reads straight from it, but the client dataset
    // keeps its fetched rows.
    conn->Close();
    EXPECT_FALSE(query->Active());
    EXPECT_FALSE(conn->Connected());
    EXPECT_TRUE(crep->Active());
    EXPECT_EQ(crep->RecordCount(), 3);

    // A fresh database holding unposted receipts, reached by the next open.
    testsupport::TempCompany second{testsupport::TempCompany::Embedded, DBX_PROCEDURES};
    // Params are read when the connection opens, so the next open reaches the second database.
    conn->SetParam("Database", second.path());
    crep->Close();
    crep->Open();
    EXPECT_EQ(crep->RecordCount(), 3);
    EXPECT_EQ(scalar(second.path(), "select count(*) from asiento"), 3);
}

// Isolation and lock wait as the server sees the layer's implicit transaction.
TEST_F(Firebird, ImplicitTransactionFollowsTheParams)
{
    struct Case {
        std::map<std::string, std::string> set;
        std::int64_t isolation; // 1 snapshot, 2 read committed record versions
        std::int64_t lockTimeout; // -1 wait, 0 no wait
    };
    // The defaults give read committed with waiting, and RepeatableRead with WaitOnLocks False
    // gives snapshot with no wait. DirtyRead also gives read committed, and " true" with a leading
    // blank still waits.
    for (const Case& c : {Case{{}, 2, -1},
                          Case{{{"Interbase TransIsolation", "RepeatableRead"}, {"WaitOnLocks", "False"}}, 1, 0},
                          Case{{{"Interbase TransIsolation", "DirtyRead"}, {"WaitOnLocks", " true"}}, 2, -1}}) {
        auto fresh = testsupport::layoutOn(db.path());
        auto* cn = fresh->find<TSQLConnection>("Corvane");
        for (auto& [k, v] : c.set)
            cn->SetParam(k, v);
        auto* q = fresh->find<TSQLQuery>("SQLQuery1");
        q->SQL = "select mon$isolation_mode, mon$lock_timeout, mon$read_only from mon$transactions "
                 "where mon$transaction_id = current_transaction";
        DataPacket p = q->ReadAll();
        ASSERT_EQ(p.rowCount(), 1u);
        EXPECT_EQ(std::get<std::int64_t>(p.value(0, 0)), c.isolation);
        EXPECT_EQ(std::get<std::int64_t>(p.value(1, 0)), c.lockTimeout);
        // The implicit transaction is not read-only in any of these cases.
        EXPECT_EQ(std::get<std::int64_t>(p.value(2, 0)), 0);
    }
}

struct BindCase {
    std::map<std::string, std::string> columns; // column -> expression; empty: left out
    std::string error;                          // empty: opens
    std::string pref;                           // PREF of the row when it opens
};

class Binding : public Firebird, public testing::WithParamInterface<BindCase> {};

TEST_P(Binding, PersistentFieldsAgainstResultColumns)
{
    // Starts from columns that match the six persistent fields; a case then replaces one, adds
    // one, or removes one with an empty expression.
    std::map<std::string, std::string> cols = {
        {"ID", "cast(1 as integer)"},      {"PREF", "cast('PV01' as varchar(4))"},
        {"NUMERO", "cast('000001' as varchar(6))"}, {"ESTADO", "cast('CONTABILIZADO' as varchar(20))"},
        {"IDI", "cast(10 as integer)"},    {"IDC", "cast(7 as integer)"}};
    for (auto& [k, v] : GetParam().columns)
        cols[k] = v;
    std::string sql;
    // std::map emits the columns in name order, not field order, so the fields must bind by name.
    for (auto& [k, v] : cols)
        if (!v.empty())
            sql += (sql.empty() ? "select " : ", ") + v + " as " + k;
    crep->CommandText = sql + " from rdb$database";
    if (GetParam().error.empty()) {
        crep->Open();
        ASSERT_EQ(crep->RecordCount(), 1);
        EXPECT_EQ(crep->FieldByName("PREF")->AsString(), GetParam().pref);
        EXPECT_EQ(crep->FieldByName("IDC")->AsInteger(), 7);
    } else {
        EXPECT_EQ(openError(crep), GetParam().error);
    }
}

// A longer string is cut to the field's four characters, and a missing column fails with "Field
// not found". A column with no field may be of any type, but a bound field must get its own type
// exactly: BIGINT is refused for an Integer field, as are numeric, float, date, time, timestamp
// and unknown types.
INSTANTIATE_TEST_SUITE_P(Firebird, Binding, testing::Values(
    BindCase{{}, "", "PV01"},
    BindCase{{{"IDC", ""}}, "CRepArticulos: Field 'IDC' not found", ""},
    BindCase{{{"PREF", "cast('ABC' as char(3))"}}, "", "ABC"},
    BindCase{{{"PREF", "cast('ABCDEFGH' as varchar(10))"}}, "", "ABCD"},
    BindCase{{{"PREF", "cast('ÑAÑU' as varchar(4) character set utf8)"}}, "", "ÑAÑU"},
    BindCase{{{"PREF", "cast(x'D141D1558093' as varchar(6) character set win1252)"}}, "", "\xD1" "A\xD1" "U"},
    BindCase{{{"ID", "cast(1 as smallint)"}, {"X1", "cast(2.5 as numeric(9,2))"}, {"X2", "cast('memo' as blob sub_type text)"},
              {"X3", "current_timestamp"}, {"X4", "cast(1 as bigint)"}}, "", "PV01"},
    BindCase{{{"X1", "true"}}, "", "PV01"},
    BindCase{{{"IDI", "true"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: Unknown", ""},
    BindCase{{{"PREF", "1 = 1"}}, "CRepArticulos: Type mismatch for field 'PREF', expecting: String actual: Unknown", ""},
    BindCase{{{"ID", "cast(1 as bigint)"}}, "CRepArticulos: Type mismatch for field 'ID', expecting: Integer actual: Largeint", ""},
    BindCase{{{"PREF", "cast(1 as integer)"}}, "CRepArticulos: Type mismatch for field 'PREF', expecting: String actual: Integer", ""},
    BindCase{{{"IDI", "cast(1 as numeric(9,2))"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: FMTBcd", ""},
    BindCase{{{"IDI", "cast(1 as double precision)"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: Float", ""},
    BindCase{{{"IDI", "current_date"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: Date", ""},
    BindCase{{{"IDI", "current_time"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: Time", ""},
    BindCase{{{"IDI", "current_timestamp"}}, "CRepArticulos: Type mismatch for field 'IDI', expecting: Integer actual: TimeStamp", ""},
    BindCase{{{"ESTADO", "cast('x' as blob sub_type text)"}}, "CRepArticulos: Type mismatch for field 'ESTADO', expecting: String actual: Memo", ""},
    BindCase{{{"ESTADO", "cast('x' as blob sub_type binary)"}}, "CRepArticulos: Type mismatch for field 'ESTADO', expecting: String actual: Blob", ""}));

// A posting result with a seventh column, of a type the layer reads or not:
// the six fields bind, and the select runs to its end so that its posting is
// kept.
struct ExtraColumnCase {
    const char* label;
    const char* sql;
};

std::ostream& operator<<(std::ostream& os, const ExtraColumnCase& c) { return os << c.label; }

class ExtraColumn : public Firebird, public testing::WithParamInterface<ExtraColumnCase> {};

TEST_P(ExtraColumn, IsIgnoredAndThePostingKept)
{
    crep->CommandText = GetParam().sql;
    crep->Open();
    ASSERT_EQ(crep->RecordCount(), 3);
    std::vector<std::string> seen;
    for (crep->First(); !crep->Eof(); crep->Next()) {
        std::string row;
        // FieldCount covers only the six persistent fields, as each expected row has six values,
        // so the extra column is not among them.
        for (int i = 0; i < crep->FieldCount(); ++i)
            row += (i ? " " : "") + crep->Fields(i)->AsString();
        seen.push_back(row);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1 PV01 000001 CONTABILIZADO 10 1", "2 PV01 000002 CONTABILIZADO 20 2",
                                              "3 PV02 000001 CONTABILIZADO 30 3"}));
    // Fetching to the end lets post_rows finish, so its posting is committed.
    EXPECT_EQ(scalar(db.path(), "select count(*) from asiento"), 3);
    EXPECT_EQ(scalar(db.path(), "select count(*) from recibo where posted = 0"), 0);
}

// The six columns of post_rows under alias p, pasted into the string literals below and undefined
// after use.
#define DBX_SIX "p.id, p.pref, p.numero, p.estado, p.idi, p.idc"
INSTANTIATE_TEST_SUITE_P(Firebird, ExtraColumn, testing::Values(
    ExtraColumnCase{"boolean_output", "select * from post_anulado"},
    ExtraColumnCase{"boolean", "select " DBX_SIX ", p.id = 2 as ANULADO from post_rows('') p"},
    ExtraColumnCase{"timestamp", "select " DBX_SIX ", current_timestamp as EXTRA from post_rows('') p"},
    ExtraColumnCase{"blob", "select " DBX_SIX ", cast(p.numero as blob sub_type binary) as EXTRA from post_rows('') p"},
    ExtraColumnCase{"numeric_18_4", "select " DBX_SIX ", cast(p.id / 3.0 as numeric(18,4)) as EXTRA from post_rows('') p"},
    ExtraColumnCase{"null", "select " DBX_SIX ", null as EXTRA from post_rows('') p"}),
    [](const auto& info) { return std::string(info.param.label); });
#undef DBX_SIX

// The provider hands back a failure behind it without its trailing blanks,
// control characters and full stops.
class Failing : public TSQLDataSet {
public:
    using TSQLDataSet::TSQLDataSet;
    // Throws on any attempt to read the statement, with a message ending in dots, blanks, CR and
    // LF.
    std::string CommandSQL() const override { throw EDatabaseError("Link lost. .\r\n "); }
    void SetCommandSQL(const std::string&) override {}
};

TEST(Provider, TrimsTheEndOfErrorsRaisedBehindIt)
{
    // Client dataset, provider and dataset are wired by hand, with no layout.
    TSQLConnection conn("C");
    Failing ds("F");
    ds.setConnection(&conn);
    TDataSetProvider p("P");
    p.DataSet = &ds;
    TClientDataSet cds("D");
    cds.setProvider(&p);
    // The whole tail " .\r\n " is trimmed, a mixed run of dots, blanks and line ends, which leaves
    // "Link lost".
    EXPECT_EQ(openError(&cds), "Link lost");
}

} // namespace
