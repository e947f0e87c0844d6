/*
 * Tests that the server list reader turns a file's bytes into entries: a line ends at LF or at CR,
 * and a CR also swallows the byte after it. An unterminated last line is dropped, and a NUL cuts
 * the line and ends the reading. A line longer than 255 bytes raises a range check error, and the
 * entries read before it are kept. Each case runs both through readServerList on a real file and
 * through a ServerListReader fed the bytes in two pieces.
 */
#include "plat/exception.h"
#include "plat/serverlist.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct ServerListCase {
    const char* label;
    std::string bytes;
    std::vector<std::string> entries; // as read, also when the reading stops
    // Set when the case must end in ERangeError; entries still holds the lines read before the
    // error.
    bool rangeError = false;
};

// Lets gtest print a failing case by its label instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const ServerListCase& c) { return os << c.label; }

// 255 bytes is the longest line accepted; one more raises, even when part of it is NULs or the
// line has no terminator.
const std::string s255(255, 'x');
const std::string s256(256, 'x');

const ServerListCase kCases[] = {
    {"empty", "", {}},
    {"lf", "A\nB\n", {"A", "B"}},
    {"crlf", "A\r\nB\r\n", {"A", "B"}},
    {"unterminated_last", "A\r\nB", {"A"}},
    {"cr_last_byte", "A\r", {"A"}},
    {"leading_empty", "\nA\n", {"", "A"}},
    {"two_empty_crlf", "\r\n\r\nA\r\n", {"", "", "A"}},
    {"empty_between", "A\n\nB\n", {"A", "", "B"}},
    {"cr_swallows_next", "AB\rCD\r", {"AB", "D"}},
    {"cr_swallows_cr", "A\r\r\nB\n", {"A", "", "B"}},
    {"nul_cuts", std::string("A\0B\n", 4), {"A"}},
    {"nul_first", std::string("\0AB\n", 4), {""}},
    {"line_255", s255 + "\n", {s255}},
    {"line_255_crlf", s255 + "\r\n", {s255}},
    {"line_256", s256 + "\n", {}, true},
    {"line_256_unterminated", s256, {}, true},
    {"line_256_after_entry", "A\n" + s256, {"A"}, true},
    {"nul_counts_toward_limit", std::string(200, 'x') + std::string(56, '\0') + "\n", {}, true},
    {"swallowed_byte_not_counted", "A\rX" + s255 + "\n", {"A", s255}},
    {"bom_kept", "\xEF\xBB\xBF" "A\r\n", {"\xEF\xBB\xBF" "A"}},
    {"blanks_kept", " A \t\r\n", {" A \t"}},
    {"duplicates_kept", "A\nA\n", {"A", "A"}},
    {"high_bytes", "Servidor\xF1" "o:\n", {"Servidor\xF1" "o:"}},
};

class ServerListTable : public ::testing::TestWithParam<ServerListCase> {};

TEST_P(ServerListTable, ReadsFileAsTable)
{
    const auto& c = GetParam();
    testsupport::TempDir dir;
    dir.write("SERVIDORES.cfg", c.bytes);
    std::vector<std::string> entries;
    if (c.rangeError) {
        try {
            plat::readServerList(dir.path() + "\\SERVIDORES.cfg", entries);
            FAIL() << "no range check error";
        } catch (const plat::ERangeError& e) {
            EXPECT_STREQ(e.what(), "Range check error");
        }
    } else {
        plat::readServerList(dir.path() + "\\SERVIDORES.cfg", entries);
    }
    // Checked after a throw as well, so the entries kept up to the error are compared too.
    EXPECT_EQ(entries, c.entries);
}

// Cutting the bytes anywhere must not change what the reader makes of them.
TEST_P(ServerListTable, SameEntriesWhenFedInPieces)
{
    const auto& c = GetParam();
    // The step is 1 + size/16, so there are at most 16 cuts. For the four bytes of "A\nB\n" the
    // step is 1 and every split from 0 to 4 is tried; a 257-byte case steps by 17 and tries 0, 17,
    // ..., 255.
    for (std::size_t cut = 0; cut <= c.bytes.size(); cut += 1 + c.bytes.size() / 16) {
        std::vector<std::string> entries;
        plat::ServerListReader reader(entries);
        bool raised = false;
        try {
            reader.feed(std::string_view(c.bytes).substr(0, cut));
            reader.feed(std::string_view(c.bytes).substr(cut));
        } catch (const plat::ERangeError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.rangeError) << "cut at " << cut;
        EXPECT_EQ(entries, c.entries) << "cut at " << cut;
    }
}

// Each instance is named after its label, so labels must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Bytes, ServerListTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ServerList, MissingFileOrFolderGivesNothing)
{
    testsupport::TempDir dir;
    std::vector<std::string> entries;
    plat::readServerList(dir.path() + "\\SERVIDORES.cfg", entries);
    EXPECT_TRUE(entries.empty());
    // Passing the folder itself must add nothing either.
    plat::readServerList(dir.path(), entries); // a folder is no file
    EXPECT_TRUE(entries.empty());
}

} // namespace
