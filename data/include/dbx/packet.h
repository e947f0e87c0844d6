#pragma once
// The rows of one select as a provider hands them on: column descriptions and
// values held column by column.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <variant>
#include <vector>

namespace dbx {

enum class TFieldType { Unknown, String, Smallint, Integer, Largeint, Float, FMTBcd, Date, Time, TimeStamp, Blob, Memo };
// The type names the mismatch error uses ("Integer", "String", ...).
const char* FieldTypeName(TFieldType t);

// Integers, floating values and dates (days since 1899-12-30) as numbers;
// text, blobs and exact decimals as text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// A column as the provider describes it.
struct ColumnInfo {
    std::string name;
    TFieldType type = TFieldType::Unknown;
    int size = 0;      // characters, for text
    int scale = 0;     // decimal places, for FMTBcd
    bool multiByte = false; // text held as UTF-8 of several bytes a character
};

// What a provider hands its client data set: every row of one select, held
// column by column so that a row costs little more than its own bytes. Each
// column is kept in chunks of a fixed number of rows: a large result grows
// by whole chunks and is never moved or copied as a whole.
class DataPacket {
public:
    static constexpr int kChunkShift = 12;
    static constexpr std::size_t kChunkRows = std::size_t{1} << kChunkShift;

    DataPacket();
    ~DataPacket();
    DataPacket(DataPacket&&) noexcept;
    DataPacket& operator=(DataPacket&&) noexcept;

    std::vector<ColumnInfo> columns;

    void setColumns(std::vector<ColumnInfo> cols);
    std::size_t rowCount() const { return rows_; }
    Value value(int column, std::size_t row) const;
    std::size_t heldBytes() const;

    // Appending, column by column, one row at a time.
    void appendNull(int column);
    void appendInt(int column, std::int64_t v);
    void appendFloat(int column, double v);
    void appendText(int column, const char* p, std::size_t n);
    void endRow() { ++rows_; }
    // Closes the last chunks, as a full chunk is closed.
    void finish();

private:
    class Blocks;
    // A chunk's storage comes from the heap for the first chunk of a column
    // and from the packet's blocks for the others.
    struct Chunk {
        explicit Chunk(std::pmr::memory_resource* r) : fixed(r), text(r), shortEnds(r), ends(r), nulls(r) {}
        std::pmr::vector<unsigned char> fixed; // numbers: width bytes a row
        // Text, once the chunk is closed: its bytes, and a row's end offset
        // into them, in 16 bits where the bytes allow it.
        std::pmr::vector<char> text;
        std::pmr::vector<std::uint16_t> shortEnds;
        std::pmr::vector<std::uint32_t> ends;
        bool sealed = false;
        std::pmr::vector<std::uint64_t> nulls; // one bit a row, made at the first null
    };
    struct Store {
        int width = 0; // 4 or 8 for numbers, 0 for text
        std::size_t count = 0;
        std::vector<Chunk> chunks;
        // The text of the last chunk until it is closed.
        std::string pending;
        std::vector<std::uint32_t> pendingEnds;
    };
    Chunk& slot(Store& s);
    void seal(Store& s);
    // Declared before the stores, so that it outlives every chunk in them.
    std::unique_ptr<Blocks> blocks_;
    std::vector<Store> stores_;
    std::size_t rows_ = 0;
};

} // namespace dbx
