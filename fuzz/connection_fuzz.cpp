#include "plat/appdir.h"
#include "plat/dialogs.h"

#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One scratch file in memory, rewritten for every input: a file on disk
// would make the fuzzer wait on the file system.
int scratchFile()
{
    static const int fd = ::memfd_create("connection_fuzz", MFD_CLOEXEC);
    if (fd < 0)
        std::abort();
    return fd;
}

// Locales made once and switched per thread: setlocale would load them again
// for every input.
std::string readIn(bool utf8)
{
    static const locale_t single = ::newlocale(LC_ALL_MASK, "C", nullptr);
    static const locale_t multi = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    static const std::string path = "/proc/self/fd/" + std::to_string(scratchFile());
    const locale_t locale = utf8 ? multi : single;
    if (!locale)
        std::abort();
    ::uselocale(locale);
    std::string text = plat::readConnectionFile(path);
    ::uselocale(LC_GLOBAL_LOCALE);
    return text;
}

} // namespace

// The file's text is its bytes up to the first NUL, less the file's last two
// bytes: its characters are Windows-1252's, one byte each, whatever the
// process locale is, so a UTF-8 locale gives the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The file always opens, so no message may ever be shown.
    static const bool hooked = [] {
        plat::setDialogHook([](plat::DialogKind, const std::string&) { std::abort(); });
        return true;
    }();
    (void)hooked;

    if (::ftruncate(scratchFile(), 0) != 0 || ::pwrite(scratchFile(), data, size, 0) != ssize_t(size))
        std::abort();

    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    const std::size_t keep = size > 2 ? size - 2 : 0;

    const std::string single = readIn(false);
    if (single != text.substr(0, keep))
        std::abort();
    if (readIn(true) != single)
        std::abort();
    return 0;
}
