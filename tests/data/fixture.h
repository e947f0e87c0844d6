#pragma once
// A Firebird database of the test's own in a temporary folder, made with
// isql-fb from a script, and the data components of the stored layout.
#include <memory>
#include <string>

#include "dbx/components.h"

namespace dbxtest {

std::string readFile(const std::string& path);

class TempDatabase {
public:
    // Creates the database and runs the script on it; raises on failure.
    explicit TempDatabase(const std::string& scriptPath);
    ~TempDatabase();
    const std::string& path() const { return path_; }
    // Copies the database file to a new name in the same folder.
    std::string copy(const std::string& name) const;

private:
    std::string dir_;
    std::string path_;
};

// The stored data layout, its connection pointed at a database.
std::unique_ptr<dbx::DataModule> layoutOn(const std::string& database);

} // namespace dbxtest
