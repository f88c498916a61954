// Runs program files one after another in one process, each exactly as
// `veldra --run FILE` runs it, for the program generator
// (tests/fuzz/program_fuzz.py): a process start of the sanitizer build costs
// far more than most generated programs, and most of them end with an error,
// which ends a run. Standard output gets "@@begin N" before program N (from 0)
// and "@@end N STATUS" after it; a crash leaves the program without its end line.
// With --library, the files of FROM are copied into TO before each program:
// programs rewrite the library files they start with.
// Usage: program_batch [--library FROM TO] FILE.vdx...
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "ide/run/batch_run.h"
#include "interpreter/var_table.h"

// As the program itself: fontconfig keeps what it parsed for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    int first = 1;
    const char* libraryFrom = nullptr;
    const char* libraryTo = nullptr;
    if (argc > 3 && std::strcmp(argv[1], "--library") == 0) {
        libraryFrom = argv[2];
        libraryTo = argv[3];
        first = 4;
    }
    for (int i = first; i < argc; ++i) {
        if (libraryFrom) {
            std::error_code ec;
            fs::create_directories(libraryTo, ec);
            fs::copy(libraryFrom, libraryTo, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
        }
        std::printf("@@begin %d\n", i - first);
        std::fflush(stdout);
        std::fprintf(stderr, "@@begin %d\n", i - first);
        // A process of its own would start without the globals of the program before.
        GlobalVariables.Clear();
        const int status = RunBatch(argv[i]);
        std::fflush(stdout);
        std::printf("@@end %d %d\n", i - first, status);
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return 0;
}
