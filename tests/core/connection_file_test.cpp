/*
 * Checks readConnectionFile on files of chosen bytes. The text kept is the file less its last two
 * bytes, cut again at the first NUL. A missing file or a folder gives empty text and one message
 * per call. Off Windows each row runs a second time under a UTF-8 character type, to show that the
 * count stays in bytes.
 */
#include "plat/appdir.h"
#include "plat/exception.h"
#include "boxes.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

const char* kNoFile = "No se encontró el archivo de conexión con la base de datos.";

struct ConnectionCase {
    const char* label;
    std::string bytes;
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ConnectionCase& c) { return os << c.label; }

// Worked examples: abc\n is 4 bytes, 2 are kept, giving ab; abc\r\n\0 is 6 bytes, 4 are kept,
// giving abc\r; files under 3 bytes give nothing.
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
    // Bytes that UTF-8 would read as one character are two of Windows-1252.
    {"utf8_pair_crlf", "caf\xC3\xA9\r\n", "caf\xC3\xA9"},
    {"two_utf8_pairs_crlf", "\xC3\xB1\xC3\xB1\r\n", "\xC3\xB1\xC3\xB1"},
    {"utf8_pair_no_line_end", "x\xC3\xA9yz", "x\xC3\xA9"},
    {"utf8_three_bytes_lf", "\xE2\x82\xAC\n", "\xE2\x82"},
    {"ansi_high_bytes", "\xD1" "and\xFA\x80\r\n", "\xD1" "and\xFA\x80"},
};

class ConnectionTable : public ::testing::TestWithParam<ConnectionCase> {};

#ifndef _WIN32
// The process's character type for one scope.
class CtypeLocale {
public:
    // The name that setlocale returns is copied into a string, since the next setlocale call may
    // overwrite the buffer it points into.
    explicit CtypeLocale(const char* name) : before_(std::setlocale(LC_CTYPE, nullptr))
    {
        // ok_ stays false when the system lacks the locale. The assertion in the test then fails,
        // instead of the test running under the wrong locale.
        ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, before_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};
#endif

TEST_P(ConnectionTable, TextLessLastTwoCharacters)
{
    testsupport::TempDir dir;
    dir.write("conexion.cfg", GetParam().bytes);
    testsupport::BoxRecorder dialogs;
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), GetParam().expected);
#ifndef _WIN32
    // The toolkit leaves the process in a UTF-8 locale; the count stays one of
    // the program's own code page.
    CtypeLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    EXPECT_EQ(plat::readConnectionFile(dir.path() + "\\conexion.cfg"), GetParam().expected) << "under C.UTF-8";
#endif
    // A present file shows no message, whatever its bytes.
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
    // Each failing call shows its own message, with no deduplication across calls.
    EXPECT_EQ(dialogs.messages(), (std::vector<std::string>{kNoFile, kNoFile}));
}

} // namespace
