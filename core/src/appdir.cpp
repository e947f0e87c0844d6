#include "plat/appdir.h"

#include "plat/dialogs.h"
#include "plat/exception.h"
#include "plat/files.h"
#include "plat/registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace plat {
namespace {

// Bytes taken by the first `count` characters of the text in the program's
// ANSI code page: on Windows the system's, where a lead byte and the byte
// after it make one character; elsewhere Windows-1252 (plat/ansi.h), one byte
// a character, whatever multibyte locale the process runs under.
std::size_t leadingCharacterBytes(std::string_view text, std::size_t count)
{
#ifdef _WIN32
    std::size_t pos = 0;
    for (; count > 0 && pos < text.size(); --count)
        pos += (IsDBCSLeadByteEx(CP_ACP, static_cast<BYTE>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
    return pos;
#else
    return std::min(count, text.size());
#endif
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
