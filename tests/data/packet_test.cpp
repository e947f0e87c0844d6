// The data packet's column store, without a database: every value comes back
// as appended, across chunk boundaries, with nulls, and before and after the
// last chunk is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbx/packet.h"
#include "plat/exception.h"

using dbx::DataPacket;
using dbx::TFieldType;
using dbx::Value;

namespace {

std::vector<dbx::ColumnInfo> shape()
{
    return {{"ID", TFieldType::Integer},    {"BIG", TFieldType::Largeint}, {"AMOUNT", TFieldType::Float},
            {"PREF", TFieldType::String, 4}, {"NOTE", TFieldType::Memo},    {"SMALL", TFieldType::Smallint}};
}

// Row r's value in each column: nulls and empty texts here and there, and
// texts of changing length so that the offsets are tested, not just counted.
Value expected(int column, std::size_t r)
{
    if (r % 7 == 3 && column != 0)
        return std::monostate{};
    switch (column) {
    case 0: return std::int64_t(r) - 5;
    case 1: return std::int64_t(r) * 3000000000LL;
    case 2: return double(r) / 4;
    case 3: return std::string(r % 5, char('A' + r % 26));
    case 4: return r % 11 == 0 ? std::string() : "note " + std::to_string(r) + std::string(r % 300, 'x');
    default: return std::int64_t(r % 2 ? -32768 : 32767);
    }
}

void append(DataPacket& p, std::size_t r)
{
    for (int c = 0; c < int(p.columns.size()); ++c) {
        const Value v = expected(c, r);
        if (std::holds_alternative<std::monostate>(v))
            p.appendNull(c);
        else if (auto* n = std::get_if<std::int64_t>(&v))
            p.appendInt(c, *n);
        else if (auto* d = std::get_if<double>(&v))
            p.appendFloat(c, *d);
        else {
            const auto& s = std::get<std::string>(v);
            p.appendText(c, s.data(), s.size());
        }
    }
    p.endRow();
}

void expectAll(const DataPacket& p, std::size_t rows)
{
    ASSERT_EQ(p.rowCount(), rows);
    for (std::size_t r = 0; r < rows; ++r)
        for (int c = 0; c < int(p.columns.size()); ++c)
            ASSERT_EQ(p.value(c, r), expected(c, r)) << "row " << r << ", column " << c;
}

} // namespace

TEST(DataPacket, ValuesComeBackAcrossChunksBeforeAndAfterFinishing)
{
    const std::size_t rows = 2 * DataPacket::kChunkRows + 123;
    DataPacket p;
    p.setColumns(shape());
    for (std::size_t r = 0; r < rows; ++r)
        append(p, r);
    expectAll(p, rows); // the last chunk's text still gathering
    p.finish();
    expectAll(p, rows);
}

// A large packet keeps its later chunks in blocks of its own; moving it, or
// moving another over it, must carry the blocks with the chunks and free the
// old ones only after their chunks (the sanitizer build sees any slip).
TEST(DataPacket, MovedPacketsKeepTheirRows)
{
    const std::size_t rows = 3 * DataPacket::kChunkRows + 5;
    auto filled = [&](std::size_t n) {
        DataPacket p;
        p.setColumns(shape());
        for (std::size_t r = 0; r < n; ++r)
            append(p, r);
        p.finish();
        return p;
    };
    DataPacket held = filled(rows);
    DataPacket moved(std::move(held));
    expectAll(moved, rows);
    // The packet moved from is empty either way it was moved: no row count
    // left over without the columns that held the rows.
    EXPECT_EQ(held.rowCount(), 0u);
    EXPECT_TRUE(held.columns.empty());

    moved = filled(rows + 1);
    expectAll(moved, rows + 1);
    DataPacket assigned;
    assigned = std::move(moved);
    expectAll(assigned, rows + 1);
    EXPECT_EQ(moved.rowCount(), 0u);
    moved = std::move(assigned);

    moved.setColumns(shape()); // reused: the old rows and their blocks go
    for (std::size_t r = 0; r < rows; ++r)
        append(moved, r);
    expectAll(moved, rows);
}

TEST(DataPacket, RowsAppendedAfterFinishingJoinTheLastChunk)
{
    DataPacket p;
    p.setColumns(shape());
    for (std::size_t r = 0; r < DataPacket::kChunkRows - 1; ++r)
        append(p, r);
    p.finish();
    append(p, DataPacket::kChunkRows - 1); // the last row of the first chunk
    append(p, DataPacket::kChunkRows);     // the first of the next
    p.finish();
    expectAll(p, DataPacket::kChunkRows + 1);
}

TEST(DataPacket, SmallResultHoldsLittleAndRowsBeyondItAreOutOfRange)
{
    DataPacket p;
    p.setColumns(shape());
    for (std::size_t r = 0; r < 3; ++r)
        append(p, r);
    p.finish();
    // Whole chunks reserved for three rows would take hundreds of KiB.
    EXPECT_LT(p.heldBytes(), 8u * 1024);
    EXPECT_THROW(p.value(0, 3), plat::ERangeError);

    DataPacket empty;
    empty.setColumns(shape());
    empty.finish();
    EXPECT_EQ(empty.rowCount(), 0u);
    EXPECT_THROW(empty.value(3, 0), plat::ERangeError);
}
