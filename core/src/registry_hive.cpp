#include "plat/registry.h"

#include "plat/exception.h"
#include "plat/hive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// The hive file's bytes; nothing when it does not open, is not a regular
// file, holds more than kRegistryFileLimit bytes or fails to read. The size is
// checked before reading and the read stops past the limit, so a file that
// is huge, or grows while it is read, never lands whole in memory.
std::optional<std::string> readHiveFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0
        || std::uintmax_t(st.st_size) > kRegistryFileLimit)
        return std::nullopt;

    std::string bytes;
    // Some files (under /proc) report no size and still hold bytes.
    bytes.resize(std::max<std::size_t>(std::size_t(st.st_size) + 1, 4096));
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, kRegistryFileLimit + 1));
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
        if (got > kRegistryFileLimit)
            return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

} // namespace

struct TRegistry::Impl {
    std::optional<hive::Hive> hive;
    bool loaded = false;
    std::optional<std::string> currentKey;
    std::string root = "HKEY_LOCAL_MACHINE";

    // Read at the first open, so that each registry object sees the file as it is then.
    const hive::Hive* load()
    {
        if (!loaded) {
            loaded = true;
            const char* env = std::getenv(kRegistryFileVariable);
            const std::string path = env && *env ? env : kDefaultRegistryFile;
            // Whatever keeps the file from being read whole makes it a
            // damaged file, which reads as a key that does not open.
            if (const auto bytes = readHiveFile(path))
                hive = hive::parse(*bytes);
        }
        return hive ? &*hive : nullptr;
    }
};

TRegistry::TRegistry(std::uint32_t /*access: the file backend only ever reads*/)
    : impl_(std::make_unique<Impl>())
{
}

TRegistry::~TRegistry() = default;

void TRegistry::setRootKey(RootKey)
{
    CloseKey();
    impl_->root = "HKEY_LOCAL_MACHINE";
}

bool TRegistry::OpenKey(const std::string& key)
{
    std::string path;
    if (!key.empty() && key.front() == '\\')
        path = impl_->root + key;
    else if (impl_->currentKey)
        path = key.empty() ? *impl_->currentKey : *impl_->currentKey + '\\' + key;
    else
        path = key.empty() ? impl_->root : impl_->root + '\\' + key;
    const hive::Hive* h = impl_->load();
    if (!h || !h->hasKey(path))
        return false;
    impl_->currentKey = path;
    return true;
}

std::string TRegistry::ReadString(const std::string& name)
{
    const hive::Hive* h = impl_->load();
    if (!h || !impl_->currentKey)
        return {};
    const hive::Value* v = h->find(*impl_->currentKey, name);
    if (!v || v->data.empty())
        return {};
    if (v->type != hive::kRegSz && v->type != hive::kRegExpandSz)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return std::string(v->data.data(), ::strnlen(v->data.data(), v->data.size()));
}

void TRegistry::CloseKey() { impl_->currentKey.reset(); }

} // namespace plat
