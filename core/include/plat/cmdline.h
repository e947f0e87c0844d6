#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Splits a Windows command line: runs of characters 1..32 separate arguments;
// a quoted stretch belongs to its argument without its quotes; no escapes; an
// unclosed quote runs to the end; pairs of quotes before an argument are
// skipped, so "" is no argument. The text ends at the first NUL. The first
// element is the program's name as the line gives it.
std::vector<std::string> splitCommandLine(std::string_view line);

// The program's entry stores its arguments once. On Windows the process's own
// command line is split instead; elsewhere empty arguments are dropped, which
// gives the same outcome.
void setProgramArguments(int argc, const char* const* argv);

// Overwrites, in the process's own argument memory, the bytes of the argument
// that became argument i, so that other users reading the process list no
// longer see it (a password); the other arguments keep their place. Call it
// after setProgramArguments, with the same argv. Does nothing on Windows.
void hideProgramArgument(int i, int argc, char** argv);

// Argument i (1 the first after the program's name); "" when missing.
std::string ParamStr(int i);
int ParamCount();

} // namespace plat
