/*
 * Parses a regedit export into a Hive and looks values up in it. parse decodes the bytes to UTF-8,
 * splits them into lines and checks the header. It then reads [key] sections and name=data lines
 * into maps keyed by lower-cased names; hasKey and find lower-case their arguments the same way.
 * Any malformed line discards the whole hive. String data written as hex(1) or hex(2) is converted
 * from UTF-16LE only in version 5 files, while REGEDIT4 keeps those bytes as they are.
 */
#include "plat/hive.h"

#include <vector>

namespace plat::hive {
namespace {

// One to four bytes, chosen by range: U+00E9 gives C3 A9.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> utf16leToUtf8(std::string_view b)
{
    // An odd byte count cannot be UTF-16.
    if (b.size() % 2)
        return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < b.size(); i += 2) {
        std::uint32_t u = std::uint8_t(b[i]) | (std::uint32_t(std::uint8_t(b[i + 1])) << 8);
        // A high surrogate needs a low one in the next two bytes: D83D DE00 gives 0x10000 + (0x3D
        // << 10) + 0x200 = U+1F600. A low surrogate alone fails.
        if (u >= 0xD800 && u < 0xDC00) {
            if (i + 3 >= b.size())
                return std::nullopt;
            const std::uint32_t lo = std::uint8_t(b[i + 2]) | (std::uint32_t(std::uint8_t(b[i + 3])) << 8);
            if (lo < 0xDC00 || lo >= 0xE000)
                return std::nullopt;
            u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        } else if (u >= 0xDC00 && u < 0xE000) {
            return std::nullopt;
        }
        appendUtf8(out, u);
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// A quoted string with \\ and \" escapes at the start of `s`; `s` is left after it.
std::optional<std::string> quoted(std::string_view& s)
{
    if (s.empty() || s.front() != '"')
        return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\') {
            if (++i == s.size())
                return std::nullopt;
            out += s[i];
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// "xx,xx,..." (already joined over continuation lines).
std::optional<std::string> hexBytes(std::string_view s)
{
    std::string out;
    s = trim(s);
    if (s.empty())
        return out;
    for (;;) {
        s = trim(s);
        // Each byte is exactly two hex digits, with commas between them and spaces allowed. A
        // trailing comma fails, since the next round finds no digits. hex: with nothing after it
        // gives empty data.
        if (s.size() < 2 || hexDigit(s[0]) < 0 || hexDigit(s[1]) < 0)
            return std::nullopt;
        out += char(hexDigit(s[0]) * 16 + hexDigit(s[1]));
        s = trim(s.substr(2));
        if (s.empty())
            return out;
        if (s.front() != ',')
            return std::nullopt;
        s.remove_prefix(1);
    }
}

std::optional<Value> valueData(std::string_view s, bool unicode)
{
    Value v;
    if (!s.empty() && s.front() == '"') {
        auto text = quoted(s);
        if (!text || !trim(s).empty())
            return std::nullopt;
        v.type = kRegSz;
        v.data = std::move(*text);
        return v;
    }
    if (s.substr(0, 6) == "dword:") {
        const std::string_view digits = s.substr(6);
        // Exactly eight hex digits, stored little-endian: dword:00000102 gives the bytes 02 01 00
        // 00.
        if (digits.size() != 8)
            return std::nullopt;
        std::uint32_t n = 0;
        for (char c : digits) {
            if (hexDigit(c) < 0)
                return std::nullopt;
            n = n * 16 + std::uint32_t(hexDigit(c));
        }
        v.type = kRegDword;
        for (int i = 0; i < 4; ++i)
            v.data += char((n >> (8 * i)) & 0xFF);
        return v;
    }
    if (s.substr(0, 4) != "hex:" && s.substr(0, 4) != "hex(")
        return std::nullopt;
    v.type = kRegBinary;
    s.remove_prefix(3);
    // s still holds at least ( or :, so front() has a character. hex(n) gives type n read as hex,
    // one to eight digits: close is 1 for () and above 9 for nine digits or more.
    if (s.front() == '(') {
        const std::size_t close = s.find(')');
        if (close == std::string_view::npos || close == 1 || close > 9)
            return std::nullopt;
        std::uint32_t n = 0;
        for (char c : s.substr(1, close - 1)) {
            if (hexDigit(c) < 0)
                return std::nullopt;
            n = n * 16 + std::uint32_t(hexDigit(c));
        }
        v.type = n;
        s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != ':')
        return std::nullopt;
    auto bytes = hexBytes(s.substr(1));
    if (!bytes)
        return std::nullopt;
    // In version 5 exports, string types in hex form hold UTF-16LE, which is turned into UTF-8
    // here; any NULs inside stay.
    if ((v.type == kRegSz || v.type == kRegExpandSz) && unicode) {
        auto text = utf16leToUtf8(*bytes);
        if (!text)
            return std::nullopt;
        bytes = std::move(text);
    }
    v.data = std::move(*bytes);
    return v;
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (!text.empty()) {
        // Splits on LF and drops one CR before it; a final LF gives no empty last line.
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

} // namespace

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool Hive::hasKey(std::string_view path) const
{
    // Stored paths are lower-cased, so the lookup lowers too: HKEY_LOCAL_MACHINE\Software matches
    // a section written [HKEY_LOCAL_MACHINE\SOFTWARE].
    const std::string p = lowerAscii(path);
    auto it = keys.lower_bound(p);
    if (it == keys.end())
        return false;
    // A key exists when it has its own section or lies above one.
    return it->first == p || (it->first.size() > p.size() && it->first.compare(0, p.size(), p) == 0
                              && it->first[p.size()] == '\\');
}

const Value* Hive::find(std::string_view path, std::string_view name) const
{
    // Only a key with its own section holds values; a key that exists only above a section gives
    // nullptr here.
    auto key = keys.find(lowerAscii(path));
    if (key == keys.end())
        return nullptr;
    auto value = key->second.find(lowerAscii(name));
    return value == key->second.end() ? nullptr : &value->second;
}

std::optional<Hive> parse(std::string_view bytes)
{
    std::string decoded;
    bool unicode = true;
    // FF FE opens a UTF-16LE file. Anything else is taken as bytes after an optional UTF-8 BOM, so
    // 8-bit REGEDIT4 text passes unchanged.
    if (bytes.size() >= 2 && std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE) {
        auto text = utf16leToUtf8(bytes.substr(2));
        if (!text)
            return std::nullopt;
        decoded = std::move(*text);
    } else {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        decoded = std::string(bytes);
    }
    // A NUL anywhere in the decoded text rejects the file.
    if (decoded.find('\0') != std::string::npos)
        return std::nullopt;

    const auto all = lines(decoded);
    std::size_t i = 0;
    // Blank lines before the header are skipped; a file of only blank lines fails.
    while (i < all.size() && trim(all[i]).empty())
        ++i;
    if (i == all.size())
        return std::nullopt;
    const std::string_view header = trim(all[i++]);
    if (header == "REGEDIT4")
        unicode = false;
    else if (header != "Windows Registry Editor Version 5.00")
        return std::nullopt;

    Hive hive;
    std::map<std::string, Value>* current = nullptr;
    for (; i < all.size(); ++i) {
        std::string_view line = trim(all[i]);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            // A section needs a non-empty path. Deletion sections [-...] are rejected, as are
            // paths with a leading or trailing backslash or an empty part.
            if (line.back() != ']' || line.size() < 3 || line[1] == '-')
                return std::nullopt;
            std::string_view path = line.substr(1, line.size() - 2);
            if (path.find('\\') == 0 || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
                return std::nullopt;
            // operator[] merges a repeated section, in any case, into the same map, and a later
            // value with the same name overwrites the earlier one.
            current = &hive.keys[lowerAscii(path)];
            continue;
        }
        // A value line before any section rejects the file.
        if (!current)
            return std::nullopt;
        std::string_view rest = line;
        std::string name;
        // @ is the default value, whose name stays empty.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            auto n = quoted(rest);
            if (!n)
                return std::nullopt;
            name = std::move(*n);
        }
        rest = trim(rest);
        if (rest.empty() || rest.front() != '=')
            return std::nullopt;
        std::string data(trim(rest.substr(1)));
        // Hex data may run over several lines, each but the last ending in a backslash.
        if (data.compare(0, 3, "hex") == 0) {
            // Each following line is trimmed before it is joined, so its indentation drops out; a
            // continuation past the last line fails. Quoted strings are never continued.
            while (!data.empty() && data.back() == '\\') {
                data.pop_back();
                if (++i == all.size())
                    return std::nullopt;
                data += trim(all[i]);
            }
        }
        auto value = valueData(data, unicode);
        if (!value)
            return std::nullopt;
        (*current)[lowerAscii(name)] = std::move(*value);
    }
    return hive;
}

} // namespace plat::hive
