/*
 * Helpers that keep tests apart. TempDir makes a fresh folder under the system temp directory and
 * deletes it when destroyed. DialogRecorder installs a dialog hook that stores message box texts
 * instead of showing them, and restores the previous hook when it goes away.
 */
#pragma once
#include "plat/dialogs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testutil {

// A folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random number plus the suite and test names keeps folders apart; any character other
        // than a letter, a digit or '-' becomes '_', so the name is one path part.
        std::string name = "plat-" + std::to_string(std::random_device{}()) + "-";
        if (info)
            name += std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // Clears any leftover of the same name before creating the folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // The folder as the program names it, to be joined with "\name".
    std::string text() const { return path_.string(); }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        const auto p = path_ / name;
        // Binary mode writes the bytes exactly as given, with no newline translation.
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return p.string();
    }

private:
    std::filesystem::path path_;
};

// Records what the message boxes would show, answering at once.
class DialogRecorder {
public:
    DialogRecorder()
    {
        // The hook captures this, so the recorder must stay in place while installed; the Message
        // kind goes to messages, every other kind to errors.
        previous_ = plat::setDialogHook([this](plat::DialogKind kind, const std::string& text) {
            (kind == plat::DialogKind::Message ? messages : errors).push_back(text);
        });
    }
    ~DialogRecorder() { plat::setDialogHook(std::move(previous_)); }
    std::vector<std::string> messages;
    std::vector<std::string> errors;

private:
    plat::DialogHook previous_;
};

} // namespace testutil
