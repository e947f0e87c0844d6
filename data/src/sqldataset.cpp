// SQL data sets: a query or a table read through the connection.
#include "connection_impl.h"
#include "dbx/datasets.h"

namespace dbx {

TSQLDataSet::TSQLDataSet(std::string name) : TDataSet(std::move(name)) {}

// The statement goes first, while the connection it was built on is still attached.
TSQLDataSet::~TSQLDataSet()
{
    stmt_.reset();
    if (conn_)
        conn_->detach(this);
}

// Detaching from the old connection before attaching keeps a set listed on one connection at most;
// null leaves it with none.
void TSQLDataSet::setConnection(TSQLConnection* c)
{
    if (conn_)
        conn_->detach(this);
    conn_ = c;
    if (conn_)
        conn_->attach(this);
}

void TSQLDataSet::DoOpen()
{
    if (!conn_)
        throw EDatabaseError(Name() + ": Missing SQLConnection property");
    std::string sql = CommandSQL();
    if (sql.empty())
        throw EDatabaseError(Name() + ": SQL statement is empty");
    conn_->Open();
    auto stmt = std::make_unique<Statement>(conn_->impl());
    stmt->run(sql);
    // Kept only after run succeeds; a failing run destroys the statement here.
    stmt_ = std::move(stmt);
}

void TSQLDataSet::DoClose()
{
    stmt_.reset();
}

// Closed on success and failure alike, so the set never stays open after a read.
DataPacket TSQLDataSet::ReadAll()
{
    Open();
    try {
        DataPacket p = stmt_->fetchAll();
        Close();
        return p;
    } catch (...) {
        Close();
        throw;
    }
}

// Inner double quotes are doubled: a"b becomes "a""b".
std::string TSQLTable::CommandSQL() const
{
    std::string quoted = "\"";
    for (char c : TableName) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return " select * from " + quoted + "\"";
}

} // namespace dbx
