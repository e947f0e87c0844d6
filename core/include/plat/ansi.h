#pragma once
#include <string>
#include <string_view>

namespace plat {

// Windows-1252, the ANSI code page of the company databases, which the
// program's text follows off Windows. Bytes 0x80 to 0x9F map as Windows maps
// them, the five unassigned ones (0x81, 0x8D, 0x8F, 0x90, 0x9D) to the C1
// control of the same number; every other byte is the Latin-1 character of
// the same number.
char32_t ansiChar(unsigned char byte);
// The byte of a character; '?' for one that has none, as Windows gives.
char ansiByte(char32_t c);

// ANSI text as UTF-8, for interfaces that take UTF-8 (the database client).
std::string ansiToUtf8(std::string_view bytes);

} // namespace plat
