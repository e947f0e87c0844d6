#pragma once
// The data half of a window's stored layout: creates the components it
// declares, sets their properties, resolves references by name, and owns them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbx/component.h"
#include "plat/exception.h"

namespace dbx {

class DataModule {
public:
    DataModule();
    ~DataModule();
    // Reads the layout text; raises plat::Exception on a malformed layout.
    void load(const std::string& layoutText);
    // Components and persistent fields alike, by component name.
    TComponent* findComponent(const std::string& name) const;
    template <class T> T* find(const std::string& name) const
    {
        auto* c = dynamic_cast<T*>(findComponent(name));
        if (!c)
            throw plat::Exception("Component '" + name + "' missing from the layout or of another kind");
        return c;
    }

private:
    std::vector<std::unique_ptr<TComponent>> components_; // in declaration order
    std::map<std::string, TComponent*> byName_;
};

} // namespace dbx
