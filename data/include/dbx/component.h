#pragma once
// What every non-visual component shares, and the error the data layer raises.
#include <string>
#include <utility>

#include "plat/exception.h"

namespace dbx {

// Raised by the connection, the providers and the data sets.
class EDatabaseError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

class TComponent {
public:
    explicit TComponent(std::string name) : name_(std::move(name)) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const std::string& Name() const { return name_; }

protected:
    void setName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

} // namespace dbx
