#pragma once
// The Firebird client library, loaded at run time by name; every Firebird
// detail of the data layer stays behind this header and fbclient.cpp.
#include <ibase.h>

#include <string>

namespace dbx::fb {

struct Api {
#define DBX_FB_FN(f) decltype(&::f) f = nullptr;
    DBX_FB_FN(isc_attach_database)
    DBX_FB_FN(isc_detach_database)
    DBX_FB_FN(isc_start_multiple)
    DBX_FB_FN(isc_commit_transaction)
    DBX_FB_FN(isc_commit_retaining)
    DBX_FB_FN(isc_rollback_transaction)
    DBX_FB_FN(isc_dsql_allocate_statement)
    DBX_FB_FN(isc_dsql_prepare)
    DBX_FB_FN(isc_dsql_describe)
    DBX_FB_FN(isc_dsql_sql_info)
    DBX_FB_FN(isc_dsql_execute)
    DBX_FB_FN(isc_dsql_execute2)
    DBX_FB_FN(isc_dsql_fetch)
    DBX_FB_FN(isc_dsql_free_statement)
    DBX_FB_FN(isc_open_blob2)
    DBX_FB_FN(isc_get_segment)
    DBX_FB_FN(isc_close_blob)
    DBX_FB_FN(isc_vax_integer)
    DBX_FB_FN(fb_interpret)
#undef DBX_FB_FN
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

} // namespace dbx::fb
