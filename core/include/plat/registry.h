#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// Standard read rights, query values, enumerate subkeys, notify.
inline constexpr std::uint32_t kKeyRead = 0x20019;

enum class RootKey { LocalMachine };

// Read-only access to one registry key: nothing here creates or writes.
// On Windows: the Win32 registry. Elsewhere: HKEY_LOCAL_MACHINE as exported
// by regedit into the hive file named by POS_REGISTRY_FILE (default
// /etc/corvane/registry.reg).
class TRegistry {
public:
    explicit TRegistry(std::uint32_t access);
    ~TRegistry(); // closes the open key
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    void setRootKey(RootKey root);

    // Opens an existing key, never creating it. A leading backslash starts
    // at the root key and is dropped. False when the key does not open.
    bool OpenKey(const std::string& key);

    // The value's text up to its first NUL; "" when absent or without data.
    // Raises ERegistryException "Failed to get data for '%s'" or
    // "Invalid data type for '%s'".
    std::string ReadString(const std::string& name);

    void CloseKey();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Name of the environment variable and default path of the hive file.
inline constexpr const char* kRegistryFileVariable = "POS_REGISTRY_FILE";
inline constexpr const char* kDefaultRegistryFile = "/etc/corvane/registry.reg";
// A hive file larger than this is taken as damaged, unread; a real export of
// the key is a few hundred bytes.
inline constexpr std::size_t kRegistryFileLimit = std::size_t(16) << 20;

} // namespace plat
