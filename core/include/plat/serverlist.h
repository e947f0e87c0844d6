#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits the server list's bytes into entries, one byte at a time: LF ends a
// line; CR ends a line and swallows the byte after it unseen; an entry is its
// line up to the first NUL. The 256th character of a line raises ERangeError;
// entries already appended stay in the list.
class ServerListReader {
public:
    explicit ServerListReader(std::vector<std::string>& entries) : entries_(entries) {}
    void feed(std::string_view bytes);

private:
    std::vector<std::string>& entries_;
    std::array<char, 256> line_{};
    std::size_t pos_ = 0;
    bool swallowNext_ = false;
};

// Reads the file at `path` (opened read-only, without sharing where the
// system has share modes) into `entries`. A file that does not open adds
// nothing. Raises ERangeError on an over-long line; what was read stays.
void readServerList(const std::string& path, std::vector<std::string>& entries);

} // namespace plat
