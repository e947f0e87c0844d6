#include "plat/appdir.h"
#include "plat/exception.h"
#include "boxes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

namespace {

const char* kNoFile = "No se encontró el archivo de conexión con la base de datos.";

struct ConnectionCase {
    const char* label;
    std::string bytes;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ConnectionCase& c) { return os << c.label; }

const ConnectionCase kCases[] = {
    {"empty", "", ""},
    {"one_byte", "A", ""},
    {"two_bytes", "AB", ""},
    {"three_bytes", "ABC", "A"},
    {"crlf", "abc\r\n", "abc"},
    {"lf", "abc\n", "ab"},
    {"no_line_end", "abc", "a"},
    {"nul_third_of_seven", std::string("ab\0defg", 7), "ab"},
    {"crlf_then_nul", std::string("abc\r\n\0", 6), "abc\r"},
    {"nul_first", std::string("\0bcdef", 6), ""},
    {"blanks_kept", " servidor:/datos \r\n", " servidor:/datos "},
    {"two_lines", "uno\r\ndos\r\n", "uno\r\ndos"},
};

class ConnectionTable : public ::testing::TestWithParam<ConnectionCase> {};

TEST_P(ConnectionTable, TextLessLastTwoCharacters)
{
    testsupport::TempDir dir;
    dir.write("conexion.cfg", GetParam().bytes);
    testsupport::BoxRecorder dialogs;
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), GetParam().expected);
    EXPECT_TRUE(dialogs.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Bytes, ConnectionTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ConnectionFile, MissingFileShowsMessageEachTime)
{
    testsupport::TempDir dir;
    testsupport::BoxRecorder dialogs;
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), "");
    EXPECT_EQ(plat::readConnectionFile(dir.path()), ""); // a folder is no file
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{kNoFile, kNoFile}));
}

} // namespace
