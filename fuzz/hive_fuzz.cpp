/*
 * Fuzzes the hive parser: for input that parses, every listed key must pass hasKey and every value
 * must be found again with the same type and data, or the process aborts.
 */
#include "plat/hive.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto hive = plat::hive::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!hive)
        return 0;
    for (const auto& [path, values] : hive->keys) {
        if (!hive->hasKey(path))
            std::abort();
        for (const auto& [name, value] : values) {
            const plat::hive::Value* found = hive->find(path, name);
            if (!found || found->type != value.type || found->data != value.data)
                std::abort();
        }
    }
    // A lookup of a fixed path, whose result is unused, only has to return.
    hive->find("HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026", "Directorio");
    return 0;
}
