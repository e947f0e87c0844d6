// The registry cases of the hive file, against the Win32 registry. The values
// are written by the system's own reg.exe, never by the code under test.
#include "plat/appdir.h"
#include "plat/exception.h"
#include "boxes.h"
#include "registry_cases.h"
#include "tempdir.h"
#include "winutil.h"

#include <gtest/gtest.h>

namespace {

const std::string kKey = std::string("HKLM\\") + regcases::kKeyPath;

long reg(const std::string& args) { return winutil::run("reg.exe " + args); }

std::string hexDigits(const std::string& bytes)
{
    std::string out = regcases::hex(bytes);
    std::erase(out, ',');
    return out;
}

// Writes the case: with reg add where it can say the data, by importing the
// case's export where it cannot (a NUL inside a string).
void writeCase(const regcases::RegistryCase& c)
{
    reg("delete " + winutil::quote(kKey) + " /f"); // absent already is fine
    if (!c.keyPresent)
        return;
    ASSERT_EQ(reg("add " + winutil::quote(kKey) + " /v Otro /t REG_SZ /d " + winutil::quote("C:\\otro") + " /f"), 0);
    if (!c.valuePresent)
        return;
    if (c.data.find('\0') != std::string::npos) {
        testsupport::TempDir dir;
        // UTF-16LE, as regedit exports: string data in hex is then UTF-16 too.
        std::string utf16 = "\xFF\xFE";
        for (char ch : regcases::regFile(c)) {
            utf16 += ch;
            utf16 += '\0';
        }
        const std::string file = dir.write("case.reg", utf16);
        ASSERT_EQ(reg("import " + winutil::quote(file)), 0);
        return;
    }
    std::string type, data;
    switch (c.type) {
    case 1: type = "REG_SZ"; data = c.data; break;
    case 2: type = "REG_EXPAND_SZ"; data = c.data; break;
    case 3: type = "REG_BINARY"; data = hexDigits(c.data); break;
    case 4: type = "REG_DWORD"; data = std::to_string(c.dword); break;
    default: FAIL() << "no reg.exe type for " << c.type;
    }
    ASSERT_EQ(reg("add " + winutil::quote(kKey) + " /v Directorio /t " + type + " /d " + winutil::quote(data) + " /f"), 0);
}

class WindowsRegistryTable : public ::testing::TestWithParam<regcases::RegistryCase> {
public:
    static void SetUpTestSuite()
    {
        // A value one level up that must never be taken for the right one.
        reg("add HKLM\\Software\\Orvik /v Directorio /t REG_SZ /d " + winutil::quote("C:\\wrong level") + " /f");
    }
    static void TearDownTestSuite() { reg("delete HKLM\\Software\\Orvik /f"); }
};

TEST_P(WindowsRegistryTable, ApplicationDirectoryFromRegistry)
{
    const auto& c = GetParam();
    writeCase(c);
    if (HasFatalFailure())
        return;
    for (int call = 0; call < 2; ++call) {
        testsupport::BoxRecorder dialogs;
        std::string directory, error;
        try {
            directory = plat::readApplicationDirectory();
        } catch (const plat::ERegistryException& e) {
            error = e.what();
        }
        EXPECT_EQ(directory, c.expected);
        EXPECT_EQ(error, c.error ? c.error : "");
        EXPECT_EQ(dialogs.messages(), c.keyPresent ? std::vector<std::string>{}
                                                 : std::vector<std::string>{regcases::kKeyMessage});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowsRegistryTable, ::testing::ValuesIn(regcases::kCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
