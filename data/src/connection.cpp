// The connection: the built-in driver, the client library named by VendorLib,
// the attach and the implicit transactions.
#include "connection_impl.h"
#include "plat/ansi.h"
#include "dbx/client.h"
#include "dbx/datasets.h"
#include "plat/stop.h"
#include "text.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace dbx {

namespace {

const char* const kDriverLibrary = "dbexpint.dll";
const char* const kDriverFunc = "getSQLDriverINTERBASE";

void putText(std::string& dpb, char tag, const std::string& value, const char* what)
{
    if (value.size() > 255)
        fb::raiseDriver(std::string(what) + " is too long");
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
}

// Every open connection, for the stop signal's thread to cancel what runs on
// it and for the exit handler to close.
struct Attached {
    std::mutex lock;
    std::vector<TSQLConnection::Impl*> list;
};

Attached& attached()
{
    static auto* a = new Attached; // exit handlers still reach it
    return *a;
}

// On the stop signal's thread: the call in progress on each connection (a
// fetch, a wait on a lock) fails with "operation was cancelled" and the
// engine rolls its work back.
void cancelAll()
{
    Attached& a = attached();
    std::lock_guard guard(a.lock);
    for (TSQLConnection::Impl* c : a.list) {
        ISC_STATUS status[ISC_STATUS_LENGTH]{};
        isc_db_handle h = c->db;
        c->api->fb_cancel_operation(status, &h, fb_cancel_raise);
    }
}

// An exit() that comes while connections are open (the toolkit ends the
// process when the display goes away) must not leave them to the client
// library's own exit handler, which can spin in the embedded engine: they
// are closed and the library shut down here, before that handler runs.
void closeAllAtExit()
{
    std::vector<TSQLConnection::Impl*> open;
    {
        Attached& a = attached();
        std::lock_guard guard(a.lock);
        open.swap(a.list);
    }
    for (TSQLConnection::Impl* c : open) {
        ISC_STATUS status[ISC_STATUS_LENGTH]{};
        c->api->isc_detach_database(status, &c->db);
        c->db = 0;
    }
    fb::shutdownAll(fb_shutrsn_exit_called);
    plat::endIfStopped();
}

// Registered after the first attach, once the client library and its engine
// are loaded: exit handlers run last-registered first, so this one runs
// before theirs.
void watchAttached()
{
    static std::once_flag once;
    std::call_once(once, [] {
        plat::addStopHandler(cancelAll);
        std::atexit(closeAllAtExit);
    });
}

} // namespace

void shutdownClient()
{
    fb::shutdownAll(fb_shutrsn_app_stopped);
}

void TSQLConnection::Impl::attach(const ConnectOptions& o)
{
#ifdef _WIN32
    auto clientText = [](const std::string& ansi) { return ansi; };
#else
    // The client reads names, the password and the path in the process's code
    // set, which is UTF-8 here and rejects the ANSI bytes of a "€": they go as
    // UTF-8, flagged, as the client itself sends them from a Windows code page.
    auto clientText = [](const std::string& ansi) { return plat::ansiToUtf8(ansi); };
#endif
    const std::string database = clientText(o.database);
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    if (!o.userName.empty())
        putText(dpb, isc_dpb_user_name, clientText(o.userName), "User_Name");
    if (!o.password.empty())
        putText(dpb, isc_dpb_password, clientText(o.password), "Password");
    if (!o.roleName.empty())
        putText(dpb, isc_dpb_sql_role_name, clientText(o.roleName), "RoleName");
#ifndef _WIN32
    dpb += static_cast<char>(isc_dpb_utf8_filename);
    dpb += '\0';
#endif
    if (!o.charSet.empty())
        putText(dpb, isc_dpb_lc_ctype, o.charSet, "ServerCharSet");
    dpb += static_cast<char>(isc_dpb_sql_dialect);
    dpb += static_cast<char>(4);
    for (int i = 0; i < 4; ++i)
        dpb += static_cast<char>((o.sqlDialect >> (8 * i)) & 0xFF);

    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    isc_db_handle h = 0;
    if (api->isc_attach_database(status, 0, database.c_str(), &h, static_cast<short>(dpb.size()), dpb.data()))
        fb::raise(*api, status);
    db = h;
    opts = o;
    {
        Attached& a = attached();
        std::lock_guard guard(a.lock);
        a.list.push_back(this);
    }
    watchAttached();
    // A stop that came during the attach found nothing to cancel.
    if (plat::stopRequested()) {
        detach();
        fb::refuseWhenStopping();
    }
}

void TSQLConnection::Impl::detach()
{
    {
        Attached& a = attached();
        std::lock_guard guard(a.lock);
        std::erase(a.list, this);
    }
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    std::string failure;
    if (retained) {
        isc_tr_handle tr = retained;
        retained = 0;
        if (api->isc_commit_transaction(status, &tr)) {
            failure = fb::statusText(*api, status);
            rollback(tr);
        }
    }
    // Nothing is left uncommitted here, so a detach refused by a lost link
    // only frees the handle.
    if (api->isc_detach_database(status, &db))
        db = 0;
    if (!failure.empty())
        throw EDatabaseError("SQL Server Error: " + failure);
}

isc_tr_handle TSQLConnection::Impl::begin()
{
    if (retained)
        return retained;
    std::string tpb{static_cast<char>(isc_tpb_version3), static_cast<char>(isc_tpb_write)};
    if (opts.isolation == TransIsolation::RepeatableRead)
        tpb += static_cast<char>(isc_tpb_concurrency);
    else {
        tpb += static_cast<char>(isc_tpb_read_committed);
        tpb += static_cast<char>(isc_tpb_rec_version);
    }
    tpb += static_cast<char>(opts.waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);

    struct { isc_db_handle* db; int length; const char* tpb; } teb{&db, static_cast<int>(tpb.size()), tpb.data()};
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    isc_tr_handle tr = 0;
    if (api->isc_start_multiple(status, &tr, 1, &teb))
        fb::raise(*api, status);
    if (opts.commitRetain)
        retained = tr;
    return tr;
}

void TSQLConnection::Impl::commit(isc_tr_handle& tr)
{
    // A stop that came after the last row keeps nothing either.
    if (plat::stopRequested()) {
        rollback(tr);
        fb::refuseWhenStopping();
    }
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    ISC_STATUS rc = opts.commitRetain ? api->isc_commit_retaining(status, &tr) : api->isc_commit_transaction(status, &tr);
    if (rc) {
        std::string text = fb::statusText(*api, status);
        rollback(tr);
        throw EDatabaseError("SQL Server Error: " + text);
    }
    if (!opts.commitRetain)
        tr = 0;
}

void TSQLConnection::Impl::rollback(isc_tr_handle& tr) noexcept
{
    if (!tr)
        return;
    if (tr == retained)
        retained = 0;
    ISC_STATUS status[ISC_STATUS_LENGTH]{};
    api->isc_rollback_transaction(status, &tr);
    tr = 0;
}

// ---- TSQLConnection

TSQLConnection::TSQLConnection(std::string name) : TComponent(std::move(name)), d_(std::make_unique<Impl>()) {}

TSQLConnection::~TSQLConnection()
{
    try {
        Close();
    } catch (...) {
    }
    for (TSQLDataSet* ds : dataSets_)
        ds->conn_ = nullptr;
}

TSQLConnection::Impl& TSQLConnection::impl()
{
    return *d_;
}

bool TSQLConnection::Connected() const
{
    return d_->db != 0;
}

void TSQLConnection::Open()
{
    if (Connected())
        return;
    if (!sameText(LibraryName, kDriverLibrary))
        throw EDatabaseError("Unable to Load " + LibraryName);
    if (GetDriverFunc != kDriverFunc)
        throw EDatabaseError("Unable to Find Procedure " + GetDriverFunc);
    fb::refuseWhenStopping();
    d_->api = &fb::load(VendorLib);
    d_->attach(readConnectOptions(Params, DriverName));
}

void TSQLConnection::Close()
{
    if (!Connected())
        return;
    for (TSQLDataSet* ds : std::vector<TSQLDataSet*>(dataSets_))
        ds->Close();
    d_->detach();
}

void TSQLConnection::attach(TSQLDataSet* ds)
{
    dataSets_.push_back(ds);
}

void TSQLConnection::detach(TSQLDataSet* ds)
{
    std::erase(dataSets_, ds);
}

} // namespace dbx
