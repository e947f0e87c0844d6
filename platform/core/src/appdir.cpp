#include "plat/appdir.h"

#include "plat/dialogs.h"
#include "plat/exception.h"
#include "plat/files.h"
#include "plat/registry.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace plat {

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
    const std::size_t textLength = ::strnlen(buffer.data(), size);
    return std::string(buffer.data(), std::min<std::size_t>(textLength, std::size_t(keep)));
}

} // namespace plat
