// Rows held column by column, in chunks of a fixed number of rows: numbers in
// fixed slots, text in one block a chunk with an end offset a row. A chunk's
// numbers are reserved whole when it starts, so they never move; only the
// first chunk grows as rows come, so that a small result stays small. The
// text of the chunk being filled gathers in buffers that all chunks of the
// column share, and is copied out at its exact size when the chunk is full,
// its offsets in 16 bits when its bytes fit in 64 KiB.
//
// The chunks after a column's first come from blocks of whole 2 MiB pages
// that the packet owns and the kernel may back with huge pages: a large
// result then costs a few dozen page faults instead of one for each 4 KiB,
// and on a virtual machine a fault costs about as much as fetching a row.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#ifndef _WIN32
#include <sys/mman.h>
#endif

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

template <class T> void put(std::pmr::vector<unsigned char>& fixed, T v)
{
    const std::size_t at = fixed.size();
    fixed.resize(at + sizeof v);
    std::memcpy(fixed.data() + at, &v, sizeof v);
}

template <class V> void release(V& v) { V(v.get_allocator()).swap(v); }

} // namespace

// Hands out storage from the front of its newest block; nothing is given back
// before the packet goes, and the packet never frees a chunk early.
class DataPacket::Blocks final : public std::pmr::memory_resource {
public:
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() override
    {
        for (const auto& [p, n] : blocks_)
            unmap(p, n);
    }

private:
    static constexpr std::size_t kPage = std::size_t{2} << 20;
    static constexpr std::size_t kBlock = 2 * kPage;

    void* do_allocate(std::size_t bytes, std::size_t align) override
    {
        std::size_t at = (used_ + align - 1) & ~(align - 1);
        if (blocks_.empty() || at + bytes > blocks_.back().second) {
            const std::size_t size = std::max(kBlock, (bytes + kPage - 1) & ~(kPage - 1));
            blocks_.reserve(blocks_.size() + 1);
            blocks_.emplace_back(map(size), size);
            at = 0;
        }
        used_ = at + bytes;
        return static_cast<char*>(blocks_.back().first) + at;
    }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }

#ifdef _WIN32
    static void* map(std::size_t size) { return ::operator new(size, std::align_val_t{kPage}); }
    static void unmap(void* p, std::size_t) { ::operator delete(p, std::align_val_t{kPage}); }
#else
    // Aligned to a whole huge page, so that the kernel can back all of it.
    static void* map(std::size_t size)
    {
        void* got = mmap(nullptr, size + kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (got == MAP_FAILED)
            throw std::bad_alloc();
        char* base = static_cast<char*>(got);
        char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(base) + kPage - 1) & ~(kPage - 1));
        if (start > base)
            munmap(base, start - base);
        if (char* end = base + size + kPage; end > start + size)
            munmap(start + size, end - (start + size));
        // Advice only: where huge pages are off, the block has ordinary pages.
        madvise(start, size, MADV_HUGEPAGE);
        return start;
    }
    static void unmap(void* p, std::size_t size) { munmap(p, size); }
#endif

    std::vector<std::pair<void*, std::size_t>> blocks_;
    std::size_t used_ = 0;
};

DataPacket::DataPacket() = default;
DataPacket::~DataPacket() = default;

// A packet moved from is left empty, its row count included, whichever way it
// was moved: a count without stores would send value() past them.
DataPacket::DataPacket(DataPacket&& o) noexcept
    : columns(std::move(o.columns)), blocks_(std::move(o.blocks_)), stores_(std::move(o.stores_)),
      rows_(std::exchange(o.rows_, 0))
{
}

DataPacket& DataPacket::operator=(DataPacket&& o) noexcept
{
    if (this != &o) {
        // The chunks go before the blocks that hold them.
        stores_.clear();
        columns = std::move(o.columns);
        blocks_ = std::move(o.blocks_);
        stores_ = std::move(o.stores_);
        rows_ = std::exchange(o.rows_, 0);
    }
    return *this;
}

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
    blocks_.reset();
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
    c.text.assign(s.pending.begin(), s.pending.end());
    if (c.text.size() <= std::numeric_limits<std::uint16_t>::max())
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
        if (s.chunks.empty()) {
            s.chunks.emplace_back(std::pmr::new_delete_resource());
        } else {
            if (!blocks_)
                blocks_ = std::make_unique<Blocks>();
            s.chunks.emplace_back(blocks_.get());
        }
        if (s.width && s.chunks.size() > 1)
            s.chunks.back().fixed.reserve(kChunkRows * s.width);
    } else if (!s.width && s.chunks.back().sealed) {
        // More rows after finish(): the last chunk takes text again.
        Chunk& c = s.chunks.back();
        s.pending.assign(c.text.begin(), c.text.end());
        if (c.shortEnds.empty())
            s.pendingEnds.assign(c.ends.begin(), c.ends.end());
        else
            s.pendingEnds.assign(c.shortEnds.begin(), c.shortEnds.end());
        release(c.text);
        release(c.shortEnds);
        release(c.ends);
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
    return e == b ? std::string() : std::string(c.text.data() + b, e - b);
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
            n += c.fixed.capacity() + c.text.capacity() + c.shortEnds.capacity() * sizeof(std::uint16_t)
                + c.ends.capacity() * sizeof(std::uint32_t) + c.nulls.capacity() * sizeof(std::uint64_t);
    }
    return n;
}

} // namespace dbx
