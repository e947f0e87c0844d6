/*
 * ReadOnlyFile over a Win32 HANDLE, where nullptr means closed. Paths go to CreateFileA unchanged,
 * and a move leaves the source null, so each handle is closed once.
 */
#include "plat/files.h"

#include <windows.h>

#include <utility>

namespace plat {

std::string nativePath(const std::string& path) { return path; }

ReadOnlyFile::~ReadOnlyFile() { close(); }

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

bool ReadOnlyFile::open(const std::string& path)
{
    close();
    // Share mode 0: while open here nobody else opens it, and a file held elsewhere fails to open.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure is INVALID_HANDLE_VALUE, not null, so handle_ is set only on success and otherwise
    // stays null.
    if (h == INVALID_HANDLE_VALUE)
        return false;
    handle_ = h;
    return true;
}

bool ReadOnlyFile::isOpen() const { return handle_ != nullptr; }

std::int64_t ReadOnlyFile::seekEnd()
{
    LARGE_INTEGER pos{};
    // A zero offset from FILE_END puts the position at the end, and that position is the size.
    if (!handle_ || !SetFilePointerEx(handle_, LARGE_INTEGER{}, &pos, FILE_END))
        return -1;
    return pos.QuadPart;
}

bool ReadOnlyFile::seekStart()
{
    return handle_ && SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
}

std::size_t ReadOnlyFile::read(void* buffer, std::size_t count)
{
    if (!handle_)
        return 0;
    // ReadFile takes a 32-bit count, so a larger request gets one capped read and the caller loops
    // for the rest.
    const DWORD want = count > 0x7fffffff ? 0x7fffffff : DWORD(count);
    DWORD got = 0;
    // A failed read gives 0, as the end of the file does.
    if (!ReadFile(handle_, buffer, want, &got, nullptr))
        return 0;
    return got;
}

void ReadOnlyFile::close()
{
    if (handle_)
        CloseHandle(std::exchange(handle_, nullptr));
}

} // namespace plat
