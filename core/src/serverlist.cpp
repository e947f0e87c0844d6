/*
 * Splits a file into lines and appends each line as one entry to the caller's vector.
 * readServerList reads the file in chunks of up to 64 KiB and hands each chunk to a
 * ServerListReader. feed keeps the unfinished line between calls, so a line may span two chunks.
 */
#include "plat/serverlist.h"

#include "plat/exception.h"
#include "plat/files.h"

#include <cstring>

namespace plat {

void ServerListReader::feed(std::string_view bytes)
{
    for (const char b : bytes) {
        if (swallowNext_) {
            swallowNext_ = false;
            continue;
        }
        if (b == '\n' || b == '\r') {
            entries_.emplace_back(line_.data(), ::strnlen(line_.data(), line_.size()));
            line_[0] = '\0';
            pos_ = 0;
            // After a CR the next byte is skipped whatever it is, so CR LF ends one line, not two.
            swallowNext_ = b == '\r';
            continue;
        }
        line_.at(pos_) = b;
        ++pos_;
        // One byte is kept free for the terminator, so a line that would fill the buffer raises
        // ERangeError.
        if (pos_ == line_.size())
            throw ERangeError();
        line_.at(pos_) = '\0';
    }
}

void readServerList(const std::string& path, std::vector<std::string>& entries)
{
    ReadOnlyFile file;
    if (!file.open(path))
        return;
    const std::int64_t size = file.seekEnd();
    if (size <= 0 || !file.seekStart())
        return;
    ServerListReader reader(entries);
    char chunk[64 * 1024];
    std::int64_t left = size;
    while (left > 0) {
        const std::size_t want = left < std::int64_t(sizeof chunk) ? std::size_t(left) : sizeof chunk;
        const std::size_t got = file.read(chunk, want);
        if (got == 0)
            break; // the file shrank or the device failed: keep what came
        reader.feed(std::string_view(chunk, got));
        left -= std::int64_t(got);
    }
}

} // namespace plat
