#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat::hive {

inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

// A value as the ANSI registry functions hand it over: string types as
// narrow text (UTF-8 here), with any NUL they hold; other types as raw bytes.
struct Value {
    std::uint32_t type = 0;
    std::string data;
};

// Keys by full path ("HKEY_LOCAL_MACHINE\Software\..."), values by name,
// both compared without regard to ASCII case ("" is the default value).
struct Hive {
    std::map<std::string, std::map<std::string, Value>> keys; // lower-cased names

    bool hasKey(std::string_view path) const;
    const Value* find(std::string_view path, std::string_view name) const;
};

// Parses a regedit export ("Windows Registry Editor Version 5.00", UTF-16LE
// or UTF-8, or "REGEDIT4"). Anything malformed gives nullopt: no partial hive.
std::optional<Hive> parse(std::string_view bytes);

std::string lowerAscii(std::string_view s);

} // namespace plat::hive
