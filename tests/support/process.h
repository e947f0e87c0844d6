#pragma once
// Programs run beside a test: scripts, isql-fb, the program itself.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

// How a child starts, beyond its arguments.
struct Spawn {
    std::vector<std::string> env;   // NAME=value lines that replace or add to the test's environment
    std::vector<std::string> unset; // names left out of it
    std::string output;             // a file for its output and errors; empty: a pipe, read by readLine and wait
};

// A program running beside the test, its input on a pipe.
class Child {
public:
    explicit Child(const std::vector<std::string>& argv, const Spawn& how = {});
    ~Child(); // kills what still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    void write(const std::string& text);
    void closeInput();
    // One line of its output, without the line end; raises when the output
    // ends or nothing comes within the seconds given.
    std::string readLine(int seconds = 120);
    // The rest of its output, then its wait status.
    int wait(std::string* rest = nullptr);
    // Whether it has ended, without waiting for it; once it has, status()
    // is its wait status.
    bool ended();
    int status() const { return status_.value(); }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::optional<int> status_;
};

// Runs a program to its end; raises with its output unless it exits with 0.
std::string run(const std::vector<std::string>& argv, const std::string& input = {},
                const std::vector<std::string>& env = {});

// A whole file, as bytes; raises when it cannot be read.
std::string readFile(const std::string& path);

} // namespace testsupport
