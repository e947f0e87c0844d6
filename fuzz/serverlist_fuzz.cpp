#include "plat/exception.h"
#include "plat/serverlist.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The first byte picks where the input is cut in two, as reads of any size
// would deliver it; both halves together must give what one piece gives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

    std::vector<std::string> whole;
    bool wholeRaised = false;
    try {
        plat::ServerListReader(whole).feed(bytes);
    } catch (const plat::ERangeError&) {
        wholeRaised = true;
    }

    std::vector<std::string> pieces;
    bool piecesRaised = false;
    try {
        plat::ServerListReader reader(pieces);
        reader.feed(bytes.substr(0, cut));
        reader.feed(bytes.substr(cut));
    } catch (const plat::ERangeError&) {
        piecesRaised = true;
    }

    if (wholeRaised != piecesRaised || whole != pieces)
        std::abort();
    for (const auto& entry : whole)
        if (entry.size() > 255 || std::memchr(entry.data(), '\0', entry.size()))
            std::abort();
    return 0;
}
