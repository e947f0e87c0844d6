// Rows held column by column: numbers in fixed slots, text in one heap per
// column with an end offset a row.
#include <cstring>
#include <limits>

#include "dbx/components.h"

namespace dbx {

static int widthOf(TFieldType t)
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

void DataPacket::setColumns(std::vector<ColumnInfo> cols)
{
    columns = std::move(cols);
    stores_.assign(columns.size(), {});
    for (std::size_t i = 0; i < columns.size(); ++i)
        stores_[i].width = widthOf(columns[i].type);
    rows_ = 0;
}

void DataPacket::appendNull(int column)
{
    Store& s = stores_.at(column);
    s.nulls.resize(rows_ + 1);
    s.nulls[rows_] = true;
    if (s.width)
        s.fixed.resize(s.fixed.size() + s.width);
    else
        s.ends.push_back(static_cast<std::uint32_t>(s.heap.size()));
}

void DataPacket::appendInt(int column, std::int64_t v)
{
    Store& s = stores_.at(column);
    if (s.width == 4) {
        auto n = static_cast<std::int32_t>(v);
        s.fixed.insert(s.fixed.end(), reinterpret_cast<unsigned char*>(&n), reinterpret_cast<unsigned char*>(&n) + 4);
    } else if (s.width == 8) {
        s.fixed.insert(s.fixed.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 8);
    } else {
        std::string t = std::to_string(v);
        appendText(column, t.data(), t.size());
    }
}

void DataPacket::appendFloat(int column, double v)
{
    Store& s = stores_.at(column);
    s.fixed.insert(s.fixed.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 8);
}

void DataPacket::appendText(int column, const char* p, std::size_t n)
{
    Store& s = stores_.at(column);
    if (s.heap.size() + n > std::numeric_limits<std::uint32_t>::max())
        throw EDatabaseError("dbExpress Error: Result too large for column " + columns.at(column).name);
    s.heap.append(p, n);
    s.ends.push_back(static_cast<std::uint32_t>(s.heap.size()));
}

void DataPacket::shrink()
{
    for (Store& s : stores_) {
        s.fixed.shrink_to_fit();
        s.ends.shrink_to_fit();
        s.heap.shrink_to_fit();
        s.nulls.shrink_to_fit();
    }
}

Value DataPacket::value(int column, std::size_t row) const
{
    const Store& s = stores_.at(column);
    if (row >= rows_)
        throw plat::ERangeError();
    if (row < s.nulls.size() && s.nulls[row])
        return std::monostate{};
    TFieldType t = columns[column].type;
    if (s.width == 4) {
        std::int32_t n;
        std::memcpy(&n, s.fixed.data() + row * 4, 4);
        return std::int64_t{n};
    }
    if (s.width == 8) {
        if (t == TFieldType::Largeint) {
            std::int64_t n;
            std::memcpy(&n, s.fixed.data() + row * 8, 8);
            return n;
        }
        double d;
        std::memcpy(&d, s.fixed.data() + row * 8, 8);
        return d;
    }
    std::uint32_t b = row ? s.ends[row - 1] : 0;
    return s.heap.substr(b, s.ends[row] - b);
}

std::size_t DataPacket::heldBytes() const
{
    std::size_t n = sizeof(*this) + stores_.capacity() * sizeof(Store);
    for (const ColumnInfo& c : columns)
        n += sizeof(ColumnInfo) + c.name.capacity();
    for (const Store& s : stores_)
        n += s.fixed.capacity() + s.ends.capacity() * sizeof(std::uint32_t) + s.heap.capacity() + s.nulls.capacity() / 8;
    return n;
}

} // namespace dbx
