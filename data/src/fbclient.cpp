/*
 * Loads the client library by name, resolves the entry points listed in DBX_FB_FUNCTIONS into an
 * Api, and keeps one Api per name for the rest of the process under one mutex. The status, driver
 * and stop errors all become EDatabaseError, each with its own prefix. shutdownAll shares the same
 * cache and flag, so it reaches every library loaded so far, and only its first call does
 * anything.
 */
#include "fbclient.h"

#include <map>
#include <memory>
#include <mutex>

#include "dbx/component.h"
#include "plat/stop.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace dbx::fb {

namespace {

void* openLibrary(const std::string& name)
{
#ifdef _WIN32
    return reinterpret_cast<void*>(LoadLibraryA(name.c_str()));
#else
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here as "Unable to
    // Load", not later on first use; RTLD_LOCAL keeps the library's symbols out of the global
    // namespace.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* symbol(void* lib, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
#else
    return dlsym(lib, name);
#endif
}

struct Loaded {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Api>> apis;
    bool shutDown = false;
};

// Never destroyed: exit handlers still reach it.
Loaded& libraries()
{
    static auto* l = new Loaded;
    return *l;
}

} // namespace

const Api& load(const std::string& libraryName)
{
    Loaded& libs = libraries();
    std::lock_guard guard(libs.lock);
    auto& loaded = libs.apis;
    // The cache is keyed by the exact name given. A name that fails to load is not stored, so a
    // later call tries it again.
    if (auto it = loaded.find(libraryName); it != loaded.end())
        return *it->second;
    void* lib = openLibrary(libraryName);
    if (!lib)
        throw EDatabaseError("Unable to Load " + libraryName);
    auto api = std::make_unique<Api>();
// The macro runs once for each entry of the list, casting the raw symbol to that field's own
// pointer type; the first name not found throws, and nothing is cached.
#define DBX_FB_FN(f)                                                        \
    api->f = reinterpret_cast<decltype(api->f)>(symbol(lib, #f));           \
    if (!api->f)                                                             \
        throw EDatabaseError("Unable to Find Procedure " + std::string(#f));
    DBX_FB_FUNCTIONS(DBX_FB_FN)
#undef DBX_FB_FN
    return *loaded.emplace(libraryName, std::move(api)).first->second;
}

std::string statusText(const Api& api, const ISC_STATUS* status)
{
    std::string text;
    char line[1024];
    const ISC_STATUS* p = status;
    // fb_interpret moves p past each status entry it turns into text and returns the length
    // written, so the loop ends at 0; each line is cut to the 1024-byte buffer.
    while (api.fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

void raise(const Api& api, const ISC_STATUS* status)
{
    throw EDatabaseError("SQL Server Error: " + statusText(api, status));
}

void raiseDriver(const std::string& text)
{
    throw EDatabaseError("dbExpress Error: " + text);
}

void refuseWhenStopping()
{
    if (plat::stopRequested())
        raiseDriver("Operation cancelled: the program is stopping");
}

void shutdownAll(int reason)
{
    Loaded& libs = libraries();
    std::lock_guard guard(libs.lock);
    // The flag makes repeated calls from the stop path and the exit handler harmless.
    if (libs.shutDown)
        return;
    libs.shutDown = true;
    for (auto& entry : libs.apis)
        entry.second->fb_shutdown(0, reason);
}

} // namespace dbx::fb
