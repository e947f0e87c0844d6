/*
 * ReadOnlyFile over a POSIX descriptor, where -1 means closed. A move hands the descriptor over
 * and leaves the source at -1, so each descriptor is closed once.
 */
#include "plat/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace plat {

std::string nativePath(const std::string& path)
{
    std::string p = path;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    // Without this check a self-move would close the descriptor it then keeps.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool ReadOnlyFile::open(const std::string& path)
{
    close();
    // O_NONBLOCK keeps an open of a FIFO from waiting for a writer; O_CLOEXEC keeps the descriptor
    // out of programs this one starts.
    const int fd = ::open(nativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Only regular files, as a Windows open of a directory or device would not give one.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool ReadOnlyFile::isOpen() const { return fd_ >= 0; }

std::int64_t ReadOnlyFile::seekEnd()
{
    if (fd_ < 0)
        return -1;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end < 0 ? -1 : std::int64_t(end);
}

bool ReadOnlyFile::seekStart() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0; }

std::size_t ReadOnlyFile::read(void* buffer, std::size_t count)
{
    if (fd_ < 0)
        return 0;
    // A read interrupted by a signal is retried; any other error returns 0, which callers take as
    // the end.
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, count);
        if (n >= 0)
            return std::size_t(n);
        if (errno != EINTR)
            return 0;
    }
}

void ReadOnlyFile::close()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

} // namespace plat
