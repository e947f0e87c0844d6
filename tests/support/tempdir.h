#pragma once
// A folder of the test's own, removed with what it holds. Plain C++17, so
// that the Windows build of the platform tests uses it too.
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir()
    {
        const auto base = std::filesystem::temp_directory_path();
        std::random_device rd;
        for (int tries = 0; path_.empty(); ++tries) {
            if (tries == 100)
                throw std::runtime_error("cannot make a temporary folder in " + base.string());
            const auto p = base / ("pos-test-" + std::to_string(rd()) + std::to_string(rd()));
            std::error_code ec;
            if (std::filesystem::create_directory(p, ec))
                path_ = p.string();
        }
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder as the program names it, with the system's separators.
    const std::string& path() const { return path_; }
    // A file of the folder; it need not exist.
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    // Writes a file of the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = file(name);
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush())
            throw std::runtime_error("cannot write " + p);
        return p;
    }

private:
    std::string path_;
};

} // namespace testsupport
