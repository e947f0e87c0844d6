#pragma once
// The Firebird client library, loaded at run time by name; every Firebird
// detail of the data layer stays behind this header and fbclient.cpp.
#include <ibase.h>

#include <string>

namespace dbx::fb {

// The client library's entry points that the layer uses.
#define DBX_FB_FUNCTIONS(X) \
    X(isc_attach_database) \
    X(isc_detach_database) \
    X(isc_start_multiple) \
    X(isc_commit_transaction) \
    X(isc_commit_retaining) \
    X(isc_rollback_transaction) \
    X(isc_dsql_allocate_statement) \
    X(isc_dsql_prepare) \
    X(isc_dsql_describe) \
    X(isc_dsql_sql_info) \
    X(isc_dsql_execute) \
    X(isc_dsql_execute2) \
    X(isc_dsql_fetch) \
    X(isc_dsql_free_statement) \
    X(isc_open_blob2) \
    X(isc_get_segment) \
    X(isc_close_blob) \
    X(isc_vax_integer) \
    X(fb_interpret) \
    X(fb_cancel_operation) \
    X(fb_shutdown)

struct Api {
#define DBX_FB_FIELD(f) decltype(&::f) f = nullptr;
    DBX_FB_FUNCTIONS(DBX_FB_FIELD)
#undef DBX_FB_FIELD
};

// The library of that name, loaded once and kept until the process ends.
// Raises "Unable to Load %s" / "Unable to Find Procedure %s".
const Api& load(const std::string& libraryName);

// A failed call's status as the error the caller sees.
[[noreturn]] void raise(const Api& api, const ISC_STATUS* status);
// The server's interpreted status lines, joined by line breaks.
std::string statusText(const Api& api, const ISC_STATUS* status);
// A failure found by the driver itself.
[[noreturn]] void raiseDriver(const std::string& text);

// Once a stop signal has come no attach, statement, fetch or commit starts:
// raises for the caller to unwind.
void refuseWhenStopping();

// Shuts down every client library loaded, once; reason is an fb_shutrsn_* value.
void shutdownAll(int reason);

} // namespace dbx::fb
