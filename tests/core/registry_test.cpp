/*
 * Checks the application directory as read through a registry backed by an export file that an
 * environment variable names. HiveFile writes the file and sets the variable for one scope.
 * readDirectory makes one call and gathers three things: its result, the text of any registry
 * exception and the messages shown. Any file that cannot be used counts as a missing key: an empty
 * directory plus the key message.
 */
#include "plat/appdir.h"
#include "plat/exception.h"
#include "plat/registry.h"
#include "boxes.h"
#include "registry_cases.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using regcases::kKeyMessage;

// Points the registry at a hive file of the test's own.
class HiveFile {
public:
    // dir_ is declared before path_, so it is already built when path_'s initializer writes into
    // it. Reordering the fields would write through an unbuilt TempDir.
    explicit HiveFile(const std::string& bytes) : path_(dir_.write("registry.reg", bytes))
    {
        ::setenv(plat::kRegistryFileVariable, path_.c_str(), 1);
    }
    // Unsetting the variable keeps later tests from reading this test's file.
    ~HiveFile() { ::unsetenv(plat::kRegistryFileVariable); }
    const testsupport::TempDir& dir() const { return dir_; }

private:
    testsupport::TempDir dir_;
    std::string path_;
};

struct Outcome {
    std::string directory;
    std::string error;
    std::vector<std::string> messages;
};

// The recorder lives only for this call, so messages holds exactly what this one read showed.
Outcome readDirectory()
{
    testsupport::BoxRecorder dialogs;
    Outcome out;
    // Only ERegistryException is caught: its text goes to error and the directory stays empty,
    // while any other exception fails the test.
    try {
        out.directory = plat::readApplicationDirectory();
    } catch (const plat::ERegistryException& e) {
        out.error = e.what();
    }
    out.messages = dialogs.messages();
    return out;
}

class RegistryTable : public ::testing::TestWithParam<regcases::RegistryCase> {};

TEST_P(RegistryTable, ApplicationDirectoryFromHive)
{
    const auto& c = GetParam();
    HiveFile hive(regcases::regFile(c));
    // Twice: every call reads the registry again and shows its message again.
    for (int call = 0; call < 2; ++call) {
        const Outcome out = readDirectory();
        EXPECT_EQ(out.directory, c.expected);
        EXPECT_EQ(out.error, c.error ? c.error : "");
        // Only a missing key shows the message. A present key without the value gives an empty
        // directory silently.
        EXPECT_EQ(out.messages, c.keyPresent ? std::vector<std::string>{}
                                             : std::vector<std::string>{kKeyMessage});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegistryTable, ::testing::ValuesIn(regcases::kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(RegistryHive, MissingFileIsAMissingKey)
{
    // A named file that does not exist is treated as an absent key, message included.
    testsupport::TempDir dir;
    ::setenv(plat::kRegistryFileVariable, dir.file("none.reg").c_str(), 1);
    const Outcome out = readDirectory();
    ::unsetenv(plat::kRegistryFileVariable);
    EXPECT_EQ(out.directory, "");
    EXPECT_EQ(out.messages, std::vector<std::string>{kKeyMessage});
}

TEST(RegistryHive, ExportForms)
{
    struct Form {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    // Builds UTF-16LE text behind the FF FE byte order mark, low byte first, one unit per
    // char16_t.
    auto utf16 = [](const std::u16string& s) {
        std::string out = "\xFF\xFE";
        for (char16_t ch : s) {
            out += char(ch & 0xFF);
            out += char(ch >> 8);
        }
        return out;
    };
    // Each form must give its value with no message or error. Non-ASCII text arrives as UTF-8, and
    // REGEDIT4 hex(2) data is single-byte text ending in NUL. Key and value names match in any
    // case, hex data may continue after a trailing backslash, and the UTF-8 BOM and ; comments are
    // skipped. A section naming only a subkey makes the key exist, but it holds no value.
    const Form forms[] = {
        {"regedit's UTF-16 export, text as UTF-8",
         utf16(u"Windows Registry Editor Version 5.00\r\n\r\n"
               u"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026]\r\n"
               u"\"Directorio\"=\"C:\\\\Compañía\"\r\n"),
         "C:\\Compa\xC3\xB1\xC3\xAD" "a"},
        {"REGEDIT4 with ANSI expandable data",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026]\n"
         "\"Directorio\"=hex(2):25,41,25,5c,78,00\n",
         "%A%\\x"},
        {"names in another case, hex over continuation lines, UTF-8 BOM",
         "\xEF\xBB\xBFWindows Registry Editor Version 5.00\n\n"
         "; a comment\n"
         "[hkey_local_machine\\software\\ORVIK\\corvaneerp2026]\n"
         "\"DIRECTORIO\"=hex(2):43,00,3a,00,5c,00,\\\n"
         "  64,00,00,00\n",
         "C:\\d"},
        {"key known only through a subkey's section",
         "Windows Registry Editor Version 5.00\n\n"
         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026\\Modulos]\n",
         ""},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.label);
        HiveFile hive(f.bytes);
        const Outcome out = readDirectory();
        EXPECT_EQ(out.directory, f.expected);
        EXPECT_TRUE(out.messages.empty());
        EXPECT_EQ(out.error, "");
    }
}

// A damaged file never yields a value, not even one read before the damage.
TEST(RegistryHive, MalformedFileIsAMissingKey)
{
    const std::string good = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvik\\CorvaneERP2026]\n\"Directorio\"=\"C:\\\\x\"\n";
    const std::string header = "Windows Registry Editor Version 5.00\n\n";
    // Every entry but the first two keeps the good section first, which shows that damage anywhere
    // discards a value already read.
    const std::string damaged[] = {
        good,                                                   // no header
        "Windows Registry Editor Version 4.00\n" + good,        // unknown header
        header + good + "\"Otro\"=\"unclosed\n",                // unclosed string
        header + good + "\"Otro\"=hex(2):41,00,4\n",            // half a byte
        header + good + "\"Otro\"=hex(2):41,00,\\\n",           // continuation at the end
        header + good + "\"Otro\"=dword:123\n",                 // short dword
        header + good + "\"Otro\"=hex(1):41\n",                 // odd UTF-16
        header + good + "[HKEY_LOCAL_MACHINE\\SOFTWARE\n",      // unclosed section
        header + good + "Otro=1\n",                             // unquoted name
        header + good + "\"Otro\"=-\n",                         // a deletion, not an export
        header + "\"Directorio\"=\"C:\\\\x\"\n" + good,         // value before any key
        header + good + std::string("\"Otro\"=\"a\0b\"\n", 13), // NUL in the text
        "\xFF\xFE" "W\0i\0n\0\x00\xD8",                         // broken UTF-16
    };
    for (const auto& bytes : damaged) {
        SCOPED_TRACE(bytes);
        HiveFile hive(bytes);
        const Outcome out = readDirectory();
        EXPECT_EQ(out.directory, "");
        EXPECT_EQ(out.messages, std::vector<std::string>{kKeyMessage});
    }
}

// A file that cannot be read whole is as damaged as a malformed one: no text of
// the C++ library reaches the user, and a huge file is never read into memory.
TEST(RegistryHive, UnreadableOrOversizedFileIsAMissingKey)
{
    testsupport::TempDir dir;
    const std::string good = regcases::regFile(regcases::kCases[2]);
    // A valid export padded with a comment line to exactly `size` bytes.
    auto padded = [&](std::size_t size) {
        // Worked example: good, plus ;, plus size - good.size() - 2 x's, plus the newline comes to
        // exactly size bytes. So size must be at least good.size() + 2.
        return good + ";" + std::string(size - good.size() - 2, 'x') + "\n";
    };
    const std::string atLimit = dir.write("at_limit.reg", padded(plat::kRegistryFileLimit));
    const std::string overLimit = dir.write("over_limit.reg", padded(plat::kRegistryFileLimit + 1));
    const std::string huge = dir.write("huge.reg", good);
    // The file keeps its valid export at the start, so only its size can make it fail.
    std::filesystem::resize_file(huge, std::uintmax_t(1) << 30); // sparse: no disk taken

    struct Case {
        const char* label;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"a valid file of exactly the limit", atLimit, "C:\\Corvane"},
        {"one byte over the limit", overLimit, ""},
        {"a file of 1 GiB", huge, ""},
        {"a directory", dir.path(), ""},
        {"a file whose read fails", "/proc/self/mem", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ::setenv(plat::kRegistryFileVariable, c.path.c_str(), 1);
        const Outcome out = readDirectory();
        EXPECT_EQ(out.directory, c.expected);
        EXPECT_EQ(out.error, "");
        // error stays empty in every row: these failures surface only as the missing-key message.
        EXPECT_EQ(out.messages, c.expected.empty() ? std::vector<std::string>{kKeyMessage} : std::vector<std::string>{});
    }
    ::unsetenv(plat::kRegistryFileVariable);
}

TEST(RegistryHive, RelativeKeyAndRootKeyPaths)
{
    // Row 2 is the plain string case, whose export also holds the neighbouring value one level up.
    HiveFile hive(regcases::regFile(regcases::kCases[2]));
    plat::TRegistry reg(plat::kKeyRead);
    reg.setRootKey(plat::RootKey::LocalMachine);
    // A leading backslash opens from the root key. Names match regardless of case, since the
    // export writes SOFTWARE.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvik"));
    EXPECT_EQ(reg.ReadString("Directorio"), "C:\\wrong level");
    // Without a leading backslash, the path is relative to the key opened last.
    ASSERT_TRUE(reg.OpenKey("CorvaneERP2026"));
    EXPECT_EQ(reg.ReadString("Directorio"), "C:\\Corvane");
    // A partial key name does not match.
    EXPECT_FALSE(reg.OpenKey("\\Software\\Orv"));
    reg.CloseKey();
    // After CloseKey no key is open, and ReadString gives an empty string.
    EXPECT_EQ(reg.ReadString("Directorio"), "");
}

} // namespace
