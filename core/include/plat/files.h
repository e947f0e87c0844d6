#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// A file opened for reading only. On Windows the open shares nothing, so a
// file another handle holds counts as missing; POSIX has no mandatory share
// modes, so there a plain read-only open stands in. Paths are given with
// backslashes; on POSIX each backslash becomes a slash.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Opens an existing file; false when it does not open (the object stays closed).
    bool open(const std::string& path);
    bool isOpen() const;

    // Moves to the end and returns the offset there (the size), -1 on failure.
    std::int64_t seekEnd();
    bool seekStart();

    // Reads up to `count` bytes; returns how many came, 0 at the end or on failure.
    std::size_t read(void* buffer, std::size_t count);

    void close();

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The path as the system's file functions take it (backslashes to slashes on POSIX).
std::string nativePath(const std::string& path);

} // namespace plat
