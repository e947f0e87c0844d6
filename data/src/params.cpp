// The connection's parameter list: name=value lines found by name without
// regard to case.
#include "dbx/connection.h"
#include "text.h"

namespace dbx {

namespace {

// The name is the text before the first '=', or the whole line when it has none: "Database=a=b"
// gives "Database".
std::string lineName(const std::string& line)
{
    auto eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(0, eq);
}

// Only the first matching line is found; a later line of the same name is never read or replaced.
int findLine(const std::vector<std::string>& params, const std::string& name)
{
    for (std::size_t i = 0; i < params.size(); ++i)
        if (sameText(lineName(params[i]), name))
            return static_cast<int>(i);
    return -1;
}

// A missing name and a line with no '=' both give an empty string, the same as an empty value.
std::string valueOf(const std::vector<std::string>& params, const std::string& name)
{
    int i = findLine(params, name);
    if (i < 0)
        return {};
    const std::string& line = params[i];
    auto eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

bool isTrue(const std::string& v)
{
    // Only "TRUE" in any case, with blanks around it allowed, counts; empty or anything else is
    // false.
    return sameText(trim(v), "TRUE");
}

// The whole trimmed text must be a number: "12x" stops early and gives the fallback, while empty
// or out-of-range text makes stoi throw and also gives it.
int intOr(const std::string& v, int fallback)
{
    try {
        std::size_t used = 0;
        int n = std::stoi(trim(v), &used);
        return used == trim(v).size() ? n : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

} // namespace

void TSQLConnection::SetParam(const std::string& name, const std::string& value)
{
    int i = findLine(Params, name);
    // An empty value removes the line rather than writing "name=", so ParamValue reads empty
    // either way.
    if (value.empty()) {
        if (i >= 0)
            Params.erase(Params.begin() + i);
        return;
    }
    if (i >= 0)
        Params[i] = name + "=" + value;
    else
        Params.push_back(name + "=" + value);
}

std::string TSQLConnection::ParamValue(const std::string& name) const
{
    return valueOf(Params, name);
}

// The isolation key carries the driver name in front; any value but the two known ones, compared
// in lower case, means ReadCommitted. User name and password keep their blanks.
ConnectOptions readConnectOptions(const std::vector<std::string>& params, const std::string& driverName)
{
    ConnectOptions o;
    o.database = trim(valueOf(params, "Database"));
    o.userName = valueOf(params, "User_Name");
    o.password = valueOf(params, "Password");
    o.roleName = trim(valueOf(params, "RoleName"));
    o.charSet = trim(valueOf(params, "ServerCharSet"));
    o.sqlDialect = intOr(valueOf(params, "SQLDialect"), 3);
    std::string iso = lower(valueOf(params, driverName + " TransIsolation"));
    o.isolation = iso == "repeatableread" ? TransIsolation::RepeatableRead
        : iso == "dirtyread"              ? TransIsolation::DirtyRead
                                          : TransIsolation::ReadCommitted;
    o.waitOnLocks = isTrue(valueOf(params, "WaitOnLocks"));
    o.commitRetain = isTrue(valueOf(params, "CommitRetain"));
    o.blobSize = intOr(valueOf(params, "BlobSize"), -1);
    return o;
}

} // namespace dbx
