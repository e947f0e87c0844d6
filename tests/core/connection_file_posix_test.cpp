#include "plat/appdir.h"
#include "plat/exception.h"
#include "plat/registry.h"
#include "boxes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// 2 GiB or more does not fit the signed 32-bit size: the error comes before any read.
TEST(ConnectionFilePosix, SizeBeyond32BitsIsRangeError)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("conexion.cfg", "");
    for (const off_t size : {off_t(0x80000000LL), off_t(0x100000003LL)}) {
        ASSERT_EQ(::truncate(path.c_str(), size), 0); // sparse: no disk space taken
        EXPECT_THROW(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), plat::ERangeError) << size;
    }
}

// The window joins the directory from the registry with "\conexion.cfg".
TEST(ConnectionFilePosix, DirectoryFromRegistryJoinedWithBackslash)
{
    testsupport::TempDir dir;
    dir.write("conexion.cfg", "srv:/datos/x.fdb\r\n");
    std::string escaped;
    for (char c : dir.path())
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    const std::string hive = dir.write("registry.reg",
        "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026]\n"
        "\"Directorio\"=\"" + escaped + "\"\n");
    ::setenv(plat::kRegistryFileVariable, hive.c_str(), 1);
    testsupport::BoxRecorder dialogs;
    const std::string text = plat::readConnectionFile(plat::readApplicationDirectory() + "\\conexion.cfg");
    ::unsetenv(plat::kRegistryFileVariable);
    EXPECT_EQ(text, "srv:/datos/x.fdb");
    EXPECT_TRUE(dialogs.messages().empty());
}

} // namespace
