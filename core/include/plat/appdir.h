#pragma once
#include <string>

namespace plat {

// The registry key and value that name the application directory.
inline constexpr const char* kAppKey = "\\Software\\Orvik\\CorvaneERP2026";
inline constexpr const char* kAppDirValue = "Directorio";

// The application directory from the registry value, unexpanded and untrimmed.
// Shows a message and gives "" each time the key does not open; a value absent
// or empty gives "" silently; a value that is not text raises ERegistryException.
std::string readApplicationDirectory();

// The connection file's text less the file's last two characters. Shows a
// message and gives "" when the file does not open; raises ERangeError when
// its size is not a non-negative 32-bit count.
std::string readConnectionFile(const std::string& path);

} // namespace plat
