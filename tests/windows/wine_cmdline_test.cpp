// The command line as the system hands it to a new process, read back by the
// program's own splitting of GetCommandLineA (see main.cpp).
#include "plat/cmdline.h"
#include "tempdir.h"
#include "winutil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// One process start: the text after the quoted program path, and the arguments the program must
// read back from it, in order; label names the test instance and is what a failing case prints.
struct StartCase {
    const char* label;
    std::string arguments; // the command line after the program's name
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& os, const StartCase& c) { return os << c.label; }

// The expected lists show the splitting rules, e.g. "srv SYSDBA \"\" 01 S" gives four arguments,
// not five, because empty quotes yield no argument, and "\"srv\\\" u\tc" gives srv\, u and c,
// because a backslash does not escape the quote and a tab separates.
const StartCase kCases[] = {
    {"five", "srv:/d SYSDBA clave 01 S", {"srv:/d", "SYSDBA", "clave", "01", "S"}},
    {"quoted_server_with_blank", "\"srv uno:C:\\bases\" SYSDBA clave 01 N",
     {"srv uno:C:\\bases", "SYSDBA", "clave", "01", "N"}},
    {"empty_quotes_for_password", "srv SYSDBA \"\" 01 S", {"srv", "SYSDBA", "01", "S"}},
    {"sixth_argument", "srv SYSDBA clave 01 S sexto", {"srv", "SYSDBA", "clave", "01", "S", "sexto"}},
    {"backslash_before_quote_is_no_escape", "\"srv\\\" u\tc", {"srv\\", "u", "c"}},
    {"unclosed_quote", "srv \"u c", {"srv", "u c"}},
};

class ProcessStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ProcessStart, ArgumentsReadBack)
{
    testsupport::TempDir dir;
    const std::string out = dir.file("args.txt");
    char exe[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    // The child inherits this variable, so main.cpp prints its arguments into the file instead of
    // running the tests.
    SetEnvironmentVariableA("POS_PRINT_ARGS", out.c_str());
    std::string commandLine = "\"";
    commandLine.append(exe).append("\" ").append(GetParam().arguments);
    const long code = winutil::run(commandLine);
    // Cleared at once so processes started later in this run do not also take the
    // argument-printing path.
    SetEnvironmentVariableA("POS_PRINT_ARGS", nullptr);
    ASSERT_EQ(code, 0);

    std::ifstream in(out, std::ios::binary);
    int count = -1;
    in >> count;
    std::vector<std::string> args;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Every line must be at least "[]", so stripping one character from each end stays in
        // range.
        ASSERT_GE(line.size(), 2u);
        args.emplace_back(line.begin() + 1, line.end() - 1);
    }
    EXPECT_EQ(count, int(GetParam().args.size()));
    EXPECT_EQ(args, GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Lines, ProcessStart, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
