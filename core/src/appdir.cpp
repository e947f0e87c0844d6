#include "plat/appdir.h"

#include "plat/dialogs.h"
#include "plat/exception.h"
#include "plat/files.h"
#include "plat/registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <limits>
#include <vector>

namespace plat {
namespace {

// Bytes taken by the first `count` characters of the text in the code page in
// force: double-byte characters on Windows, the locale's multibyte ones elsewhere.
std::size_t leadingCharacterBytes(std::string_view text, std::size_t count)
{
    std::size_t pos = 0;
#ifdef _WIN32
    for (; count > 0 && pos < text.size(); --count)
        pos += (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
#else
    std::mbstate_t state{};
    for (; count > 0 && pos < text.size(); --count) {
        const std::size_t n = std::mbrlen(text.data() + pos, text.size() - pos, &state);
        if (n == 0 || n > text.size() - pos) { // invalid or cut short: one byte, one character
            state = {};
            ++pos;
        } else {
            pos += n;
        }
    }
#endif
    return pos;
}

} // namespace

std::string readApplicationDirectory()
{
    TRegistry reg(kKeyRead);
    reg.setRootKey(RootKey::LocalMachine);
    if (reg.OpenKey(kAppKey))
        return reg.ReadString(kAppDirValue);
    ShowMessage("No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026\\Directorio");
    return {};
}

std::string readConnectionFile(const std::string& path)
{
    ReadOnlyFile file;
    if (!file.open(path)) {
        ShowMessage("No se encontró el archivo de conexión con la base de datos.");
        return {};
    }
    // The size is a signed 32-bit count: 2 GiB or more, or a failed seek, is out of range.
    const std::int64_t end = file.seekEnd();
    if (end < 0 || end > std::numeric_limits<std::int32_t>::max())
        throw ERangeError();
    file.seekStart();
    const auto size = static_cast<std::size_t>(end);
    std::vector<char> buffer(size, '\0');
    for (std::size_t got = 0; got < size;) {
        const std::size_t n = file.read(buffer.data() + got, size - got);
        if (n == 0)
            break; // bytes not delivered stay zero and end the text
        got += n;
    }
    const std::int64_t keep = end - 2;
    if (keep <= 0)
        return {};
    const std::string_view text(buffer.data(), ::strnlen(buffer.data(), size));
    return std::string(text.substr(0, leadingCharacterBytes(text, std::size_t(keep))));
}

} // namespace plat
