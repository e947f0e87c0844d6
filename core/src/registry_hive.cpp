#include "plat/registry.h"

#include "plat/exception.h"
#include "plat/hive.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace plat {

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
            std::ifstream in(path, std::ios::binary);
            if (in) {
                std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (!in.bad())
                    hive = hive::parse(bytes);
            }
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
