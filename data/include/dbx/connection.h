#pragma once
// The connection to one database, and what an open reads from its parameters.
#include <memory>
#include <string>
#include <vector>

#include "dbx/component.h"

namespace dbx {

class TSQLDataSet;

class TSQLConnection : public TComponent {
public:
    explicit TSQLConnection(std::string name);
    ~TSQLConnection() override; // closes

    std::string ConnectionName;
    std::string DriverName;
    std::string GetDriverFunc;
    std::string LibraryName;
    std::string VendorLib;
    bool LoginPrompt = true;
    bool KeepConnection = true;
    bool LoadParamsOnConnect = false;

    // name=value lines, in stored order.
    std::vector<std::string> Params;

    // First line whose name matches without regard to case is replaced in
    // place by name=value (the name as given); none: appended; an empty value
    // removes the line.
    void SetParam(const std::string& name, const std::string& value);
    // Value of the first line whose name matches without regard to case; "" if none.
    std::string ParamValue(const std::string& name) const;

    void Open();  // nothing when open already
    void Close(); // closes the SQL data sets on it first; nothing when closed
    bool Connected() const;
    void SetConnected(bool on) { on ? Open() : Close(); }

    struct Impl;
    Impl& impl();

private:
    friend class TSQLDataSet;
    void attach(TSQLDataSet* ds);
    void detach(TSQLDataSet* ds);
    std::unique_ptr<Impl> d_;
    std::vector<TSQLDataSet*> dataSets_;
};

enum class TransIsolation { ReadCommitted, RepeatableRead, DirtyRead };

// What an open takes from the parameter list.
struct ConnectOptions {
    std::string database; // trimmed
    std::string userName;
    std::string password; // empty: the client library's own default applies
    std::string roleName; // trimmed
    std::string charSet;  // trimmed; empty: none asked for
    int sqlDialect = 3;
    TransIsolation isolation = TransIsolation::ReadCommitted;
    bool waitOnLocks = false;
    bool commitRetain = false;
    int blobSize = -1;
};
ConnectOptions readConnectOptions(const std::vector<std::string>& params, const std::string& driverName);

} // namespace dbx
