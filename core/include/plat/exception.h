#pragma once
#include <stdexcept>
#include <string>

namespace plat {

// Every error the program raises and the application's default handler shows.
// The text is UTF-8.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checked index or counter out of range.
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

// The error box adds a full stop when the text's last character sorts after '.'.
std::string errorBoxText(const std::string& message);

} // namespace plat
