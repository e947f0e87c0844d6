#pragma once
// The open connection and the statements run on it.
#include <string>
#include <vector>

#include "dbx/connection.h"
#include "dbx/packet.h"
#include "fbclient.h"

namespace dbx {

struct TSQLConnection::Impl {
    const fb::Api* api = nullptr;
    isc_db_handle db = 0;
    ConnectOptions opts;
    isc_tr_handle retained = 0; // kept across commits when CommitRetain is on

    void attach(const ConnectOptions& o);
    void detach();
    // The implicit transaction of one statement.
    isc_tr_handle begin();
    void commit(isc_tr_handle& tr);
    void rollback(isc_tr_handle& tr) noexcept;
};

// One statement in its own implicit transaction: prepared and executed by
// run(), read to its end and committed by fetchAll(); the destructor rolls
// back whatever was not committed.
class Statement {
public:
    explicit Statement(TSQLConnection::Impl& conn) : c_(conn) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void run(const std::string& sql);
    DataPacket fetchAll();

private:
    void describe();
    void appendRow(DataPacket& p);
    std::string readBlob(ISC_QUAD id);
    void check(ISC_STATUS rc);

    TSQLConnection::Impl& c_;
    ISC_STATUS status_[ISC_STATUS_LENGTH]{};
    isc_tr_handle tr_ = 0;
    isc_stmt_handle stmt_ = 0;
    bool cursor_ = false;       // a select whose rows are fetched
    bool singleton_ = false;    // an executed procedure whose one row is ready
    std::vector<char> sqlda_;
    std::vector<char> buffer_;
    std::vector<short> nulls_;
    std::vector<ColumnInfo> columns_;
};

} // namespace dbx
