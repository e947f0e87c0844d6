/*
 * Splits a command line into arguments and keeps the program's own in one function-local vector.
 * setProgramArguments replaces that vector, and ParamStr and ParamCount read it, so they see
 * nothing until it has run. hideProgramArgument numbers arguments by the same rule, skipping empty
 * ones, so its i names the same argument as ParamStr(i).
 */
#include "plat/cmdline.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace plat {
namespace {

// NUL is not blank, so the skip loops stop at it and it ends the line.
bool isBlank(unsigned char c) { return c != 0 && c <= ' '; }

// One argument from `p`, which is left after it; "" when the line has no more.
std::string nextArgument(std::string_view line, std::size_t& p)
{
    // Reading past the end gives 0, so the end of the view stops every loop just as a NUL would.
    auto at = [&](std::size_t i) -> unsigned char { return i < line.size() ? line[i] : 0; };
    for (;;) {
        while (isBlank(at(p)))
            ++p;
        // Each pair of quotes met among the blanks is skipped with them: a "" b gives the
        // arguments a and b, never an empty one.
        if (at(p) == '"' && at(p + 1) == '"')
            p += 2;
        else
            break;
    }
    std::string arg;
    // A quote inside an argument opens a stretch where blanks belong to it: ab"c d"e gives abc de.
    while (at(p) > ' ') {
        if (at(p) == '"') {
            ++p;
            while (at(p) != 0 && at(p) != '"')
                arg += static_cast<char>(at(p++));
            if (at(p) != 0)
                ++p;
        } else {
            arg += static_cast<char>(at(p++));
        }
    }
    return arg;
}

std::vector<std::string>& storedArguments()
{
    static std::vector<std::string> args;
    return args;
}

} // namespace

std::vector<std::string> splitCommandLine(std::string_view line)
{
    const std::size_t nul = line.find('\0');
    if (nul != std::string_view::npos)
        line = line.substr(0, nul);
    std::vector<std::string> args;
    std::size_t p = 0;
    // The program's name may be empty (a line that starts with a blank); the rest ends at the first empty one.
    args.push_back(nextArgument(line, p));
    for (;;) {
        std::string arg = nextArgument(line, p);
        // An empty result is also what the end of the line gives, so the list stops at the first
        // one.
        if (arg.empty())
            break;
        args.push_back(std::move(arg));
    }
    return args;
}

void setProgramArguments(int argc, const char* const* argv)
{
    auto& args = storedArguments();
#ifdef _WIN32
    (void)argc;
    (void)argv;
    args = splitCommandLine(GetCommandLineA());
#else
    args.clear();
    args.emplace_back(argc > 0 && argv[0] ? argv[0] : "");
    for (int i = 1; i < argc; ++i)
        if (argv[i] && argv[i][0] != '\0')
            args.emplace_back(argv[i]);
#endif
}

void hideProgramArgument(int i, int argc, char** argv)
{
#ifdef _WIN32
    (void)i;
    (void)argc;
    (void)argv;
#else
    // Counted as setProgramArguments counts: empty arguments take no number.
    int n = 0;
    for (int k = 1; k < argc && i > 0; ++k) {
        if (!argv[k] || argv[k][0] == '\0')
            continue;
        if (++n == i) {
            // Each byte is overwritten in place and the length is kept, so the other arguments'
            // bytes stay where they were.
            for (char* c = argv[k]; *c; ++c)
                *c = 'x';
            return;
        }
    }
#endif
}

std::string ParamStr(int i)
{
    const auto& args = storedArguments();
    if (i < 0 || std::size_t(i) >= args.size())
        return {};
    return args[std::size_t(i)];
}

int ParamCount()
{
    const auto& args = storedArguments();
    // 0 while nothing is stored; otherwise the count less the program's name.
    return args.empty() ? 0 : int(args.size()) - 1;
}

} // namespace plat
