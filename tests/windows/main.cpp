#include "plat/cmdline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// With POS_PRINT_ARGS set the program only reports the arguments it reads
// from its own command line: one per line after their count, into the file
// named there, or to stdout when it is "-".
int main(int argc, char** argv)
{
    if (const char* out = std::getenv("POS_PRINT_ARGS"); out && *out) {
        plat::setProgramArguments(argc, argv);
        FILE* f = std::string(out) == "-" ? stdout : std::fopen(out, "wb");
        if (!f)
            return 2;
        std::fprintf(f, "%d\n", plat::ParamCount());
        for (int i = 1; i <= plat::ParamCount(); ++i)
            std::fprintf(f, "[%s]\n", plat::ParamStr(i).c_str());
        std::fclose(f);
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
