/*
 * Reads text values from the Windows registry under HKEY_LOCAL_MACHINE, with the access mask given
 * at construction. OpenKey opens a path relative to the open key, or to the root when the path
 * starts with a backslash or no key is open. ReadString asks the open key twice, for the size and
 * then for the data, and CloseKey, setRootKey and the destructor release the handle.
 */
#include "plat/registry.h"

#include "plat/exception.h"

#include <windows.h>

#include <cstring>

namespace plat {

struct TRegistry::Impl {
    REGSAM access = 0;
    HKEY root = HKEY_LOCAL_MACHINE;
    HKEY current = nullptr;
};

TRegistry::TRegistry(std::uint32_t access) : impl_(std::make_unique<Impl>())
{
    impl_->access = access;
}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::setRootKey(RootKey)
{
    CloseKey();
    impl_->root = HKEY_LOCAL_MACHINE;
}

bool TRegistry::OpenKey(const std::string& key)
{
    const bool absolute = !key.empty() && key.front() == '\\';
    const std::string sub = absolute ? key.substr(1) : key;
    HKEY base = (absolute || !impl_->current) ? impl_->root : impl_->current;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(base, sub.c_str(), 0, impl_->access, &opened) != ERROR_SUCCESS)
        return false;
    // The old key is closed only after the new one opens, so a failed open leaves the old key
    // current.
    CloseKey();
    impl_->current = opened;
    return true;
}

std::string TRegistry::ReadString(const std::string& name)
{
    DWORD type = 0;
    DWORD size = 0;
    if (!impl_->current
        || RegQueryValueExA(impl_->current, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || size == 0)
        return {};
    std::string data(size, '\0');
    DWORD got = size;
    if (RegQueryValueExA(impl_->current, name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Invalid data type for '" + name + "'");
    // The text stops at the first null: "ab" stored with its terminator is 3 bytes and comes back
    // as "ab".
    return data.substr(0, ::strnlen(data.data(), data.size()));
}

void TRegistry::CloseKey()
{
    if (impl_->current) {
        RegCloseKey(impl_->current);
        impl_->current = nullptr;
    }
}

} // namespace plat
