// Rows held column by column, in chunks of a fixed number of rows: numbers in
// fixed slots, text in one block a chunk with an end offset a row. A chunk's
// numbers are reserved whole when it starts, so they never move; only the
// first chunk grows as rows come, so that a small result stays small. The
// text of the chunk being filled gathers in buffers that all chunks of the
// column share, and is copied out at its exact size when the chunk is full,
// its offsets in 16 bits when its bytes fit in 64 KiB.
#include <cstring>
#include <limits>

#include "dbx/component.h"
#include "dbx/packet.h"

namespace dbx {

namespace {

constexpr std::size_t kMask = DataPacket::kChunkRows - 1;

int widthOf(TFieldType t)
{
    switch (t) {
    case TFieldType::Smallint:
    case TFieldType::Integer:
        return 4;
    case TFieldType::Largeint:
    case TFieldType::Float:
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::TimeStamp:
        return 8;
    default:
        return 0;
    }
}

template <class T> void put(std::vector<unsigned char>& fixed, T v)
{
    const std::size_t at = fixed.size();
    fixed.resize(at + sizeof v);
    std::memcpy(fixed.data() + at, &v, sizeof v);
}

} // namespace

const char* FieldTypeName(TFieldType t)
{
    switch (t) {
    case TFieldType::String: return "String";
    case TFieldType::Smallint: return "Smallint";
    case TFieldType::Integer: return "Integer";
    case TFieldType::Largeint: return "Largeint";
    case TFieldType::Float: return "Float";
    case TFieldType::FMTBcd: return "FMTBcd";
    case TFieldType::Date: return "Date";
    case TFieldType::Time: return "Time";
    case TFieldType::TimeStamp: return "TimeStamp";
    case TFieldType::Blob: return "Blob";
    case TFieldType::Memo: return "Memo";
    case TFieldType::Unknown: break;
    }
    return "Unknown";
}

void DataPacket::setColumns(std::vector<ColumnInfo> cols)
{
    columns = std::move(cols);
    stores_.clear();
    stores_.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        stores_[i].width = widthOf(columns[i].type);
    rows_ = 0;
}

void DataPacket::seal(Store& s)
{
    if (s.width || s.chunks.empty() || s.chunks.back().sealed)
        return;
    Chunk& c = s.chunks.back();
    c.textSize = s.pending.size();
    if (c.textSize) {
        c.text = std::make_unique_for_overwrite<char[]>(c.textSize);
        std::memcpy(c.text.get(), s.pending.data(), c.textSize);
    }
    if (c.textSize <= std::numeric_limits<std::uint16_t>::max())
        c.shortEnds.assign(s.pendingEnds.begin(), s.pendingEnds.end());
    else
        c.ends.assign(s.pendingEnds.begin(), s.pendingEnds.end());
    c.sealed = true;
    s.pending.clear();
    s.pendingEnds.clear();
}

DataPacket::Chunk& DataPacket::slot(Store& s)
{
    if ((s.count & kMask) == 0) {
        seal(s);
        s.chunks.emplace_back();
        if (s.width && s.chunks.size() > 1)
            s.chunks.back().fixed.reserve(kChunkRows * s.width);
    } else if (!s.width && s.chunks.back().sealed) {
        // More rows after finish(): the last chunk takes text again.
        Chunk& c = s.chunks.back();
        s.pending.assign(c.text.get() ? c.text.get() : "", c.textSize);
        if (c.shortEnds.empty())
            s.pendingEnds.assign(c.ends.begin(), c.ends.end());
        else
            s.pendingEnds.assign(c.shortEnds.begin(), c.shortEnds.end());
        c.text.reset();
        c.textSize = 0;
        c.shortEnds = {};
        c.ends = {};
        c.sealed = false;
    }
    return s.chunks.back();
}

void DataPacket::appendNull(int column)
{
    Store& s = stores_.at(column);
    Chunk& c = slot(s);
    if (c.nulls.empty())
        c.nulls.assign(kChunkRows / 64, 0);
    const std::size_t i = s.count & kMask;
    c.nulls[i >> 6] |= std::uint64_t{1} << (i & 63);
    if (s.width)
        c.fixed.resize(c.fixed.size() + s.width);
    else
        s.pendingEnds.push_back(static_cast<std::uint32_t>(s.pending.size()));
    ++s.count;
}

void DataPacket::appendInt(int column, std::int64_t v)
{
    Store& s = stores_.at(column);
    if (!s.width) {
        const std::string t = std::to_string(v);
        appendText(column, t.data(), t.size());
        return;
    }
    Chunk& c = slot(s);
    if (s.width == 4)
        put(c.fixed, static_cast<std::int32_t>(v));
    else
        put(c.fixed, v);
    ++s.count;
}

void DataPacket::appendFloat(int column, double v)
{
    Store& s = stores_.at(column);
    put(slot(s).fixed, v);
    ++s.count;
}

void DataPacket::appendText(int column, const char* p, std::size_t n)
{
    Store& s = stores_.at(column);
    slot(s);
    if (s.pending.size() + n > std::numeric_limits<std::uint32_t>::max())
        throw EDatabaseError("dbExpress Error: Result too large for column " + columns.at(column).name);
    s.pending.append(p, n);
    s.pendingEnds.push_back(static_cast<std::uint32_t>(s.pending.size()));
    ++s.count;
}

void DataPacket::finish()
{
    for (Store& s : stores_) {
        seal(s);
        std::string().swap(s.pending);
        std::vector<std::uint32_t>().swap(s.pendingEnds);
    }
}

Value DataPacket::value(int column, std::size_t row) const
{
    const Store& s = stores_.at(column);
    if (row >= rows_)
        throw plat::ERangeError();
    const Chunk& c = s.chunks[row >> kChunkShift];
    const std::size_t i = row & kMask;
    if (!c.nulls.empty() && ((c.nulls[i >> 6] >> (i & 63)) & 1))
        return std::monostate{};
    if (s.width == 4) {
        std::int32_t n;
        std::memcpy(&n, c.fixed.data() + i * 4, 4);
        return std::int64_t{n};
    }
    if (s.width == 8) {
        if (columns[column].type == TFieldType::Largeint) {
            std::int64_t n;
            std::memcpy(&n, c.fixed.data() + i * 8, 8);
            return n;
        }
        double d;
        std::memcpy(&d, c.fixed.data() + i * 8, 8);
        return d;
    }
    if (!c.sealed) {
        const std::uint32_t b = i ? s.pendingEnds[i - 1] : 0;
        return s.pending.substr(b, s.pendingEnds[i] - b);
    }
    std::uint32_t b, e;
    if (c.shortEnds.empty()) {
        b = i ? c.ends[i - 1] : 0;
        e = c.ends[i];
    } else {
        b = i ? c.shortEnds[i - 1] : 0;
        e = c.shortEnds[i];
    }
    return e == b ? std::string() : std::string(c.text.get() + b, e - b);
}

std::size_t DataPacket::heldBytes() const
{
    std::size_t n = sizeof(*this) + stores_.capacity() * sizeof(Store);
    for (const ColumnInfo& c : columns)
        n += sizeof(ColumnInfo) + c.name.capacity();
    for (const Store& s : stores_) {
        n += s.chunks.capacity() * sizeof(Chunk) + s.pending.capacity()
            + s.pendingEnds.capacity() * sizeof(std::uint32_t);
        for (const Chunk& c : s.chunks)
            n += c.fixed.capacity() + c.textSize + c.shortEnds.capacity() * sizeof(std::uint16_t)
                + c.ends.capacity() * sizeof(std::uint32_t) + c.nulls.capacity() * sizeof(std::uint64_t);
    }
    return n;
}

} // namespace dbx
