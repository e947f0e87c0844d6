// Opening without sharing: a file another handle holds counts as missing.
#include "plat/appdir.h"
#include "plat/exception.h"
#include "plat/files.h"
#include "plat/serverlist.h"
#include "boxes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

HANDLE holdOpen(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Both files are held by a handle that shares everything, so a failed read afterwards means the
// reader itself asked for no sharing.
TEST(WindowsFiles, FileHeldElsewhereCountsAsMissing)
{
    testsupport::TempDir dir;
    const std::string servers = dir.write("SERVIDORES.cfg", "A\r\n");
    const std::string connection = dir.write("conexion.cfg", "abc\r\n");
    const HANDLE s = holdOpen(servers);
    const HANDLE c = holdOpen(connection);
    ASSERT_NE(s, INVALID_HANDLE_VALUE);
    ASSERT_NE(c, INVALID_HANDLE_VALUE);

    testsupport::BoxRecorder dialogs;
    std::vector<std::string> entries;
    plat::readServerList(dir.path() + "\\SERVIDORES.cfg", entries);
    // A held server list reads as empty and shows no dialog; the held connection file yields an
    // empty string and the only recorded dialog.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), "");
    EXPECT_EQ(dialogs.messages(),
              std::vector<std::string>{"No se encontró el archivo de conexión con la base de datos."});

    // Once the handles are closed the same calls succeed, with the line endings stripped.
    CloseHandle(s);
    CloseHandle(c);
    plat::readServerList(dir.path() + "\\SERVIDORES.cfg", entries);
    EXPECT_EQ(entries, std::vector<std::string>{"A"});
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), "abc");
}

TEST(WindowsFiles, NobodyElseOpensWhileRead)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("SERVIDORES.cfg", "A\n");
    plat::ReadOnlyFile file;
    ASSERT_TRUE(file.open(path));
    // Even a fully sharing open fails while ReadOnlyFile holds the file.
    EXPECT_EQ(holdOpen(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    file.close();
    const HANDLE h = holdOpen(path);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST(WindowsFiles, ConnectionFileOf2GiBIsRangeError)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("conexion.cfg", "");
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size{};
    // 0x80000000 bytes is 2 GiB, one more than the largest signed 32-bit value; SetEndOfFile
    // extends the file to that size without writing data.
    size.QuadPart = 0x80000000LL;
    ASSERT_TRUE(SetFilePointerEx(h, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    CloseHandle(h);
    EXPECT_THROW(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), plat::ERangeError);
}

} // namespace
