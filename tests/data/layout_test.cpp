/*
 * Checks that the stored layout loads into a DataModule with each component's settings, the
 * references between components, and the field lists of both client data sets. It also checks that
 * malformed or inconsistent layouts are refused with plat::Exception. A query feeds a provider, a
 * client data set and a data source, and a table feeds a second provider and client data set, both
 * over one connection.
 */
#include <gtest/gtest.h>

#include "dbx/components.h"
#include "process.h"

using namespace dbx;

namespace {

// One expected field, listed in the order the data set holds its fields; size is 0 for the integer
// fields here.
struct FieldSpec {
    const char* component;
    const char* field;
    TFieldType type;
    int size;
    bool required;
};

// Checks the data set's fields by position: the count first, then that the field at each index is
// the same object as the component found under its own name, with the expected name, type, size,
// required flag and owning data set.
void expectFields(const DataModule& dm, const char* dataSet, const std::vector<FieldSpec>& expected)
{
    auto* cds = dm.find<TClientDataSet>(dataSet);
    // A count mismatch ends only this helper, so the caller's later checks still run.
    ASSERT_EQ(cds->FieldCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const FieldSpec& e = expected[i];
        TField* f = cds->Fields(static_cast<int>(i));
        EXPECT_EQ(f, dm.find<TField>(e.component));
        EXPECT_EQ(f->FieldName(), e.field);
        EXPECT_EQ(f->DataType(), e.type) << e.field;
        EXPECT_EQ(f->Size(), e.size) << e.field;
        EXPECT_EQ(f->Required(), e.required) << e.field;
        EXPECT_EQ(f->DataSet(), cds);
    }
}

TEST(Layout, StoredComponentsSettingsAndReferences)
{
    DataModule dm;
    dm.load(testsupport::readFile(DBX_LAYOUT));

    auto* conn = dm.find<TSQLConnection>("Corvane");
    EXPECT_EQ(conn->ConnectionName, "Corvane");
    EXPECT_EQ(conn->DriverName, "Interbase");
    EXPECT_EQ(conn->GetDriverFunc, "getSQLDriverINTERBASE");
    EXPECT_EQ(conn->LibraryName, "dbexpint.dll");
    EXPECT_EQ(conn->VendorLib, "libfbclient.so.2");
    EXPECT_FALSE(conn->LoginPrompt);
    EXPECT_TRUE(conn->KeepConnection);
    EXPECT_FALSE(conn->LoadParamsOnConnect);
    // Loading does not connect: the connection stays closed and, below, the client data sets stay
    // inactive.
    EXPECT_FALSE(conn->Connected());
    EXPECT_EQ(conn->Params, (std::vector<std::string>{
        "DriverName=Interbase", "BlobSize=-1", "CommitRetain=False", "Database=C:\\CORvaneERP2024\\sop\\corvane.fdb",
        "ErrorResourceFile=", "LocaleCode=0000", "Password=", "RoleName=RoleName", "ServerCharSet=", "SQLDialect=3",
        "Interbase TransIsolation=ReadCommited", "User_Name=sysdba", "WaitOnLocks=True"}));

    auto* query = dm.find<TSQLQuery>("SQLQuery1");
    EXPECT_EQ(query->SQLConnection(), conn);
    EXPECT_EQ(query->SQL, "");
    EXPECT_EQ(query->MaxBlobSize, -1);
    auto* prep = dm.find<TDataSetProvider>("PRepArticulos");
    EXPECT_EQ(prep->DataSet, query);
    EXPECT_EQ(prep->Options, std::set<TProviderOption>{TProviderOption::poAllowCommandText});
    auto* crep = dm.find<TClientDataSet>("CRepArticulos");
    EXPECT_EQ(crep->ProviderName, "PRepArticulos");
    EXPECT_EQ(crep->PacketRecords, -1);
    EXPECT_FALSE(crep->Active());
    EXPECT_EQ(dm.find<TDataSource>("DRepart")->DataSet, crep);

    auto* table = dm.find<TSQLTable>("TPuntos");
    EXPECT_EQ(table->SQLConnection(), conn);
    EXPECT_EQ(table->TableName, "PUNTO_VENTA");
    EXPECT_FALSE(table->GetMetadata);
    // The table's command text is expected with a leading space and the table name in double
    // quotes.
    EXPECT_EQ(table->CommandSQL(), " select * from \"PUNTO_VENTA\"");
    auto* ppun = dm.find<TDataSetProvider>("PPuntos");
    EXPECT_EQ(ppun->DataSet, table);
    EXPECT_TRUE(ppun->Options.empty());
    auto* cpun = dm.find<TClientDataSet>("CPuntos");
    EXPECT_EQ(cpun->ProviderName, "PPuntos");
    EXPECT_EQ(cpun->CommandText, "");

    using T = TFieldType;
    expectFields(dm, "CRepArticulos", {
        {"CRepArticulosID", "ID", T::Integer, 0, false},
        {"CRepArticulosPREF", "PREF", T::String, 4, false},
        {"CRepArticulosNUMERO", "NUMERO", T::String, 6, false},
        {"CRepArticulosESTADO", "ESTADO", T::String, 20, false},
        {"CRepArticulosIDI", "IDI", T::Integer, 0, false},
        {"CRepArticulosIDC", "IDC", T::Integer, 0, false}});
    expectFields(dm, "CPuntos", {
        {"CPuntosPTVT_ID", "PTVT_ID", T::Integer, 0, true},
        {"CPuntosBODE_COD", "BODE_COD", T::String, 2, true},
        {"CPuntosPTVT_NOM", "PTVT_NOM", T::String, 60, true},
        {"CPuntosPTVT_RESP", "PTVT_RESP", T::String, 60, false},
        {"CPuntosCAJA_ID", "CAJA_ID", T::Integer, 0, false},
        {"CPuntosPTVT_COLOR", "PTVT_COLOR", T::String, 8, false},
        {"CPuntosPREF_PRE", "PREF_PRE", T::String, 4, false},
        {"CPuntosTERC_NIT", "TERC_NIT", T::String, 20, false},
        {"CPuntosSUCU_ID", "SUCU_ID", T::Integer, 0, false}});

    // find checks the class as well as the name: SQLQuery1 exists but is not a TSQLTable, and
    // Scontapend names no component in the layout.
    EXPECT_THROW(dm.find<TSQLTable>("SQLQuery1"), plat::Exception);
    EXPECT_THROW(dm.find<TDataSet>("Scontapend"), plat::Exception);
}

class BadLayoutTest : public testing::TestWithParam<const char*> {};

TEST_P(BadLayoutTest, IsRefused)
{
    DataModule dm;
    EXPECT_THROW(dm.load(GetParam()), plat::Exception);
}

// The refused inputs, in order: broken JSON, an unknown class, an SQLConnection naming no
// component, a duplicate name, a string where LoginPrompt takes a boolean, an unknown property, a
// field given only class and FieldName, and a ProviderName that names a query rather than a
// provider.
INSTANTIATE_TEST_SUITE_P(Layout, BadLayoutTest, testing::Values(
    "{",
    R"({"components": [{"class": "TWidget", "name": "X"}]})",
    R"({"components": [{"class": "TSQLQuery", "name": "Q", "SQLConnection": "Nowhere"}]})",
    R"({"components": [{"class": "TSQLQuery", "name": "Q"}, {"class": "TSQLQuery", "name": "Q"}]})",
    R"({"components": [{"class": "TSQLConnection", "name": "C", "LoginPrompt": "no"}]})",
    R"({"components": [{"class": "TSQLConnection", "name": "C", "Colour": 1}]})",
    R"({"components": [{"class": "TClientDataSet", "name": "D", "Fields": [{"class": "TStringField", "FieldName": "A"}]}]})",
    R"({"components": [{"class": "TSQLQuery", "name": "Q"}, {"class": "TClientDataSet", "name": "D", "ProviderName": "Q"}]})"));

} // namespace
