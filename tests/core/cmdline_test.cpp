/*
 * Checks how a raw command line is split into arguments, one table row per rule, and, off Windows,
 * how arguments that arrive already split are stored, numbered and hidden. ParamStr answers from
 * the copy that setProgramArguments takes, so each POSIX test makes that call before reading or
 * hiding.
 */
#include "plat/cmdline.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* label;
    std::string line;
    std::vector<std::string> args; // the program's name first
};

// Lets gtest print a failing case by its label instead of its bytes.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.label; }

// Even an empty line yields one argument, the empty program name. An empty quote pair adds no
// argument on its own, but it joins what stands next to it, so a""b gives ab.
const SplitCase kCases[] = {
    {"name_only", "pos.exe", {"pos.exe"}},
    {"empty_line", "", {""}},
    {"five", "pos.exe srv:/d user clave 01 S", {"pos.exe", "srv:/d", "user", "clave", "01", "S"}},
    {"quoted_program", "\"C:\\Program Files\\pos.exe\" a", {"C:\\Program Files\\pos.exe", "a"}},
    {"quoted_server_with_blank", "pos \"srv uno:/d\" u", {"pos", "srv uno:/d", "u"}},
    {"empty_quotes_are_no_argument", "pos srv user \"\" 01 S", {"pos", "srv", "user", "01", "S"}},
    {"several_empty_pairs", "pos \"\"\"\" a \"\" \"\"", {"pos", "a"}},
    {"empty_pair_then_quoted", "pos \"\"\"a b\"", {"pos", "a b"}},
    {"pair_inside_argument", "pos a\"\"b", {"pos", "ab"}},
    {"quotes_mid_argument", "pos x\"a b\"y z", {"pos", "xa by", "z"}},
    {"unclosed_quote_runs_to_end", "pos \"a b  c", {"pos", "a b  c"}},
    {"no_escape", "pos a\\\"b c\\\" d", {"pos", "a\\b c\\", "d"}},
    {"control_chars_separate", "pos\ta\x01" "b\r\nc\x1f" "d", {"pos", "a", "b", "c", "d"}},
    {"blank_runs", "  pos   a  ", {"pos", "a"}},
    {"high_bytes_kept", "pos Compa\xF1\xED" "a \xA0x", {"pos", "Compa\xF1\xED" "a", "\xA0x"}},
    {"lone_quote_at_end", "pos a \"", {"pos", "a"}},
    {"quoted_blank", "pos \" \" b", {"pos", " ", "b"}},
    {"nul_ends_line", std::string("pos a\0b", 7), {"pos", "a"}},
    {"sixth_kept", "pos a b c d S extra", {"pos", "a", "b", "c", "d", "S", "extra"}},
};

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, SplitsAsWindowsDoes)
{
    EXPECT_EQ(plat::splitCommandLine(GetParam().line), GetParam().args);
}

// The labels become the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, SplitTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

#ifndef _WIN32
// Elsewhere the arguments come split; an empty one is dropped, as "" would be on Windows.
TEST(ProgramArguments, EmptyArgumentDropped)
{
    const char* argv[] = {"pos", "srv uno:/d", "user", "", "01", "S"};
    // Six entries with the fourth empty: it is dropped, which leaves the program name and four
    // arguments, so "01" becomes number 3.
    plat::setProgramArguments(6, argv);
    EXPECT_EQ(plat::ParamCount(), 4);
    EXPECT_EQ(plat::ParamStr(1), "srv uno:/d");
    EXPECT_EQ(plat::ParamStr(3), "01");
    EXPECT_EQ(plat::ParamStr(4), "S");
    // Numbers past the last argument, and negative ones, give an empty string, while 0 gives the
    // program name.
    EXPECT_EQ(plat::ParamStr(5), "");
    EXPECT_EQ(plat::ParamStr(-1), "");
    EXPECT_EQ(plat::ParamStr(0), "pos");
}

// The argument that the program reads as the password is the one overwritten,
// empty ones before it not counted; the copy read before keeps it.
TEST(ProgramArguments, HiddenArgumentIsTheOneReadAsThatNumber)
{
    char prog[] = "pos", empty[] = "", srv[] = "srv", user[] = "user", pw[] = "s3cret", co[] = "01", niif[] = "S";
    char* argv[] = {prog, empty, srv, user, pw, co, niif};
    plat::setProgramArguments(7, argv);
    // Number 3 counts only the non-empty arguments after the name: srv is 1, user is 2 and s3cret
    // is 3. So pw is overwritten in place with one x per character, and the other entries stay as
    // they were.
    plat::hideProgramArgument(3, 7, argv);
    EXPECT_STREQ(pw, "xxxxxx");
    EXPECT_STREQ(argv[1], "");
    EXPECT_STREQ(argv[2], "srv");
    EXPECT_STREQ(argv[3], "user");
    EXPECT_STREQ(argv[5], "01");
    EXPECT_STREQ(argv[6], "S");
    EXPECT_EQ(plat::ParamStr(3), "s3cret");

    char only[] = "only";
    char* shortArgv[] = {prog, only};
    plat::hideProgramArgument(3, 2, shortArgv); // no third argument: nothing to do
    EXPECT_STREQ(only, "only");
}
#endif

} // namespace
