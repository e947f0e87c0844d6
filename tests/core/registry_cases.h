#pragma once
// One table of registry cases that every registry backend must meet alike.
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace regcases {

struct RegistryCase {
    const char* label;
    bool keyPresent;
    bool valuePresent;
    std::uint32_t type;   // 1 REG_SZ, 2 REG_EXPAND_SZ, 3 REG_BINARY, 4 REG_DWORD
    std::string data;     // the text of a string value, the bytes of a binary one
    std::uint32_t dword;  // the number of a REG_DWORD value
    std::string expected; // the application directory
    const char* error;    // the registry error raised, or nullptr
};

inline std::ostream& operator<<(std::ostream& os, const RegistryCase& c) { return os << c.label; }

inline const RegistryCase kCases[] = {
    {"key_missing", false, false, 0, "", 0, "", nullptr},
    {"value_missing", true, false, 0, "", 0, "", nullptr},
    {"sz", true, true, 1, "C:\\Corvane", 0, "C:\\Corvane", nullptr},
    {"sz_empty", true, true, 1, "", 0, "", nullptr},
    {"sz_blanks_kept", true, true, 1, " C:\\Corvane ERP ", 0, " C:\\Corvane ERP ", nullptr},
    {"sz_trailing_backslash", true, true, 1, "C:\\Corvane\\", 0, "C:\\Corvane\\", nullptr},
    {"sz_nul_inside", true, true, 1, std::string("C:\\Corvane\0resto", 16), 0, "C:\\Corvane", nullptr},
    {"expand_sz_unexpanded", true, true, 2, "%ProgramFiles%\\Corvane", 0, "%ProgramFiles%\\Corvane", nullptr},
    {"dword", true, true, 4, "", 5, "", "Invalid data type for 'Directorio'"},
    {"binary_with_data", true, true, 3, "C:", 0, "", "Invalid data type for 'Directorio'"},
    {"binary_without_data", true, true, 3, "", 0, "", nullptr},
};

inline const char* kKeyPath = "Software\\Orvik\\CorvaneERP2026";
inline const char* kKeyMessage =
    "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026\\Directorio";

inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            out += ',';
        out += digits[static_cast<unsigned char>(bytes[i]) >> 4];
        out += digits[static_cast<unsigned char>(bytes[i]) & 15];
    }
    return out;
}

// The ASCII text as the registry stores a string value: UTF-16LE with its final NUL.
inline std::string utf16z(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out + std::string(2, '\0');
}

// The value's line in regedit's export form.
inline std::string regLine(const RegistryCase& c)
{
    std::string line = "\"Directorio\"=";
    if (c.type == 4) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", c.dword);
        return line + buf;
    }
    if (c.type == 1 && c.data.find('\0') == std::string::npos) {
        line += '"';
        for (char ch : c.data) {
            if (ch == '\\' || ch == '"')
                line += '\\';
            line += ch;
        }
        return line + '"';
    }
    const std::string bytes = (c.type == 1 || c.type == 2) ? utf16z(c.data) : c.data;
    return line + "hex(" + std::to_string(c.type) + "):" + hex(bytes);
}

// A whole export holding the case, with neighbours that must not disturb it.
inline std::string regFile(const RegistryCase& c)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik]\r\n"
                       "\"Directorio\"=\"C:\\\\wrong level\"\r\n\r\n";
    if (c.keyPresent) {
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026]\r\n\"Otro\"=\"C:\\\\otro\"\r\n";
        if (c.valuePresent)
            text += regLine(c) + "\r\n";
    } else {
        text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2025]\r\n\"Directorio\"=\"C:\\\\2025\"\r\n";
    }
    return text;
}

} // namespace regcases
