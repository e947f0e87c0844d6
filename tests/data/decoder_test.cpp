// Every column type the statement decodes, read back from one real select:
// a row of values at the edges of each type, then a row of NULLs of the same
// columns.
#include <gtest/gtest.h>

#include "company.h"
#include "dbx/datasets.h"
#include "dbx/packet.h"

using namespace dbx;

namespace {

struct DecodeCase {
    const char* type;    // SQL type the literal is cast to
    const char* literal; // SQL literal
    TFieldType kind;     // column type as the data layer describes it
    Value expected;      // value in the packet
};

// A time of day as a fraction of a day, counted in tenths of a millisecond
// like the server does, so that the expected double is exact.
double dayFraction(int h, int m, int s, int tenthsOfMs)
{
    return (((h * 60 + m) * 60 + s) * 10000.0 + tenthsOfMs) / 864000000.0;
}

using T = TFieldType;
using S = std::string;

const DecodeCase kCases[] = {
    // NUMERIC(4) lives in a SMALLINT, NUMERIC(9) in an INTEGER, NUMERIC(18) in a BIGINT.
    {"numeric(4,1)", "'-0.5'", T::FMTBcd, S("-0.5")},
    {"numeric(4,1)", "'-3276.8'", T::FMTBcd, S("-3276.8")},
    {"numeric(4,2)", "'-0.05'", T::FMTBcd, S("-0.05")},
    {"numeric(4,2)", "'327.67'", T::FMTBcd, S("327.67")},
    {"numeric(4,2)", "'0'", T::FMTBcd, S("0.00")},
    {"numeric(4,3)", "'-0.005'", T::FMTBcd, S("-0.005")},
    {"numeric(4,4)", "'-0.0005'", T::FMTBcd, S("-0.0005")},
    {"numeric(4,4)", "'-3.2768'", T::FMTBcd, S("-3.2768")},
    {"numeric(9,1)", "'-0.1'", T::FMTBcd, S("-0.1")},
    {"numeric(9,2)", "'-0.01'", T::FMTBcd, S("-0.01")},
    {"numeric(9,2)", "'-21474836.48'", T::FMTBcd, S("-21474836.48")},
    {"numeric(9,3)", "'-1.5'", T::FMTBcd, S("-1.500")},
    {"numeric(9,4)", "'-0.0001'", T::FMTBcd, S("-0.0001")},
    {"numeric(18,1)", "'-0.9'", T::FMTBcd, S("-0.9")},
    {"numeric(18,2)", "'-92233720368547758.08'", T::FMTBcd, S("-92233720368547758.08")},
    {"numeric(18,3)", "'-0.001'", T::FMTBcd, S("-0.001")},
    {"numeric(18,4)", "'12345.6789'", T::FMTBcd, S("12345.6789")},
    {"numeric(18,18)", "'-0.000000000000000001'", T::FMTBcd, S("-0.000000000000000001")},
    {"numeric(18,18)", "'-9.223372036854775808'", T::FMTBcd, S("-9.223372036854775808")},
    {"numeric(18,18)", "'0.5'", T::FMTBcd, S("0.500000000000000000")},

    {"smallint", "-32768", T::Smallint, std::int64_t{-32768}},
    {"integer", "-2147483648", T::Integer, std::int64_t{-2147483647 - 1}},
    {"bigint", "'-9223372036854775808'", T::Largeint, std::int64_t{INT64_MIN}},
    {"bigint", "'9223372036854775807'", T::Largeint, std::int64_t{INT64_MAX}},

    {"double precision", "-1234.5625", T::Float, -1234.5625},
    {"float", "-0.375", T::Float, -0.375},

    // Dates as day numbers from 1899-12-30; the server counts from 1858-11-17.
    {"date", "'0001-01-01'", T::Date, -693593.0},
    {"date", "'1858-11-16'", T::Date, -15019.0},
    {"date", "'1858-11-17'", T::Date, -15018.0},
    {"date", "'1858-11-18'", T::Date, -15017.0},
    {"date", "'1899-12-29'", T::Date, -1.0},
    {"date", "'1899-12-30'", T::Date, 0.0},
    {"date", "'1899-12-31'", T::Date, 1.0},
    {"date", "'9999-12-31'", T::Date, 2958465.0},

    {"time", "'00:00:00'", T::Time, 0.0},
    {"time", "'12:00:00'", T::Time, 0.5},
    {"time", "'23:59:59.9999'", T::Time, dayFraction(23, 59, 59, 9999)},

    // Before 1899-12-30 the time of day counts away from zero, as the day does.
    {"timestamp", "'1858-11-16 23:59:59.9999'", T::TimeStamp, -15019.0 - dayFraction(23, 59, 59, 9999)},
    {"timestamp", "'1858-11-17 00:00:00'", T::TimeStamp, -15018.0},
    {"timestamp", "'1899-12-29 06:00:00'", T::TimeStamp, -1.25},
    {"timestamp", "'1899-12-30 00:00:00.0001'", T::TimeStamp, dayFraction(0, 0, 0, 1)},
    {"timestamp", "'1899-12-31 18:00:00'", T::TimeStamp, 1.75},
    {"timestamp", "'2024-02-29 23:59:59.9999'", T::TimeStamp, 45351.0 + dayFraction(23, 59, 59, 9999)},

    // The layout attaches with no connection character set, so text comes as
    // the column's own bytes: 0x80 is the euro sign of WIN1252.
    {"varchar(1) character set win1252", "x'80'", T::String, S("\x80")},
    {"char(3) character set win1252", "x'80'", T::String, S("\x80  ")},
    {"varchar(4)", "''", T::String, S()},
    {"blob sub_type text", "'memo'", T::Memo, S("memo")},
    {"blob sub_type binary", "x'00FF'", T::Blob, S("\0\xFF", 2)},

    // A type the layer does not read is fetched, carried as unknown and null.
    {"boolean", "true", T::Unknown, Value{}},
};

TEST(Decoders, EveryColumnTypeReadsBackExactlyAndAsNull)
{
    std::string values = "select 1 as K", nulls = "select 2";
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const DecodeCase& c = kCases[i];
        values += ", cast(" + std::string(c.literal) + " as " + c.type + ") as C" + std::to_string(i);
        nulls += ", cast(null as " + std::string(c.type) + ")";
    }
    testsupport::TempCompany db;
    auto dm = testsupport::layoutOn(db.path());
    auto* q = dm->find<TSQLQuery>("SQLQuery1");
    q->SQL = values + " from rdb$database union all " + nulls + " from rdb$database order by 1";
    DataPacket p = q->ReadAll();

    ASSERT_EQ(p.rowCount(), 2u);
    ASSERT_EQ(p.columns.size(), std::size(kCases) + 1);
    EXPECT_EQ(p.value(0, 0), Value{std::int64_t{1}});
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const DecodeCase& c = kCases[i];
        SCOPED_TRACE(std::string("cast(") + c.literal + " as " + c.type + ")");
        int col = static_cast<int>(i) + 1;
        EXPECT_EQ(FieldTypeName(p.columns[col].type), std::string(FieldTypeName(c.kind)));
        EXPECT_EQ(p.value(col, 0), c.expected);
        EXPECT_EQ(p.value(col, 1), Value{}) << "NULL";
    }
}

} // namespace
