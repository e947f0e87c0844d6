#include "plat/cmdline.h"

#include <cstdint>
#include <cstdlib>
#include <string>

// Whatever the line, the program's name comes first, every later argument is
// non-empty and free of quotes and NULs, and quoting each argument again gives
// a line that splits into the same arguments.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto args = plat::splitCommandLine(line);
    if (args.empty())
        std::abort();
    std::size_t total = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((i > 0 && a.empty()) || a.find('"') != std::string::npos || a.find('\0') != std::string::npos)
            std::abort();
        total += a.size();
    }
    if (total > line.size())
        std::abort();

    // An empty name is written as a leading blank: a pair of quotes there
    // would be skipped and the next argument taken as the name.
    std::string again = args[0].empty() ? " " : "\"" + args[0] + "\"";
    for (std::size_t i = 1; i < args.size(); ++i)
        again += " \"" + args[i] + "\"";
    if (plat::splitCommandLine(again) != args)
        std::abort();
    return 0;
}
