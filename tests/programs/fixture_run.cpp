// Runs program fixtures, each exactly as `veldra --run FILE.vdx` runs it, in
// a child forked from this process: the start of the sanitizer build
// (loading and relocating its libraries) cost more than most fixtures'
// runs, and a fork still gives every fixture a fresh process of its own.
//
// Beside FILE.vdx: FILE.out is the expected standard output (trailing
// newlines aside), FILE.rc the exit status (0 without one), every line of
// FILE.err must appear as a whole line on standard error (a place in the
// program reads "  at FILE.vdx:LINE"), FILE.env holds
// NAME=VALUE lines set for the run (@FRESH_DIR@ in a value is a new empty
// folder of the run's own, removed after it), FILE.in is standard input
// (/dev/null without one). The program runs in its own folder.
// Usage: fixture_run [--stderr DIR] FILE.vdx...
// DIR keeps each fixture's standard error (FOLDER_FILE.vdx.err) for a look
// after a failure.
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ide/run/batch_run.h"

// As the program itself: fontconfig keeps what it parsed for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTimeLimitSeconds = 100;

bool ReadFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

std::string WithoutTrailingNewlines(std::string text)
{
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

constexpr const char* kFreshDir = "@FRESH_DIR@";

[[noreturn]] void RunChild(const fs::path& program, const std::string& env, const std::string& freshDir, int outFd,
                           int errFd)
{
    const fs::path base = fs::path(program).replace_extension();
    for (const std::string& line : Lines(env)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string value = line.substr(eq + 1);
        for (size_t at; (at = value.find(kFreshDir)) != std::string::npos;)
            value.replace(at, std::strlen(kFreshDir), freshDir);
        setenv(line.substr(0, eq).c_str(), value.c_str(), 1);
    }
    const fs::path inPath = fs::path(base).concat(".in");
    const int inFd = open(fs::exists(inPath) ? inPath.c_str() : "/dev/null", O_RDONLY);
    if (inFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0 ||
        chdir(program.parent_path().c_str()) != 0) {
        std::perror("fixture_run: child set-up");
        _exit(125);
    }
    close(inFd);
    close(outFd);
    close(errFd);
    alarm(kTimeLimitSeconds);
    // As main() returning the batch run's status: exit() runs what a process end runs.
    // By its name in its folder, so that the places on standard error are the
    // same in every checkout.
    std::exit(RunBatch(program.filename().c_str()));
}

// One run of a fixture, its .env read and its fresh folder made.
bool CheckFixtureRun(const fs::path& program, const std::string& env, const std::string& freshDir,
                     const fs::path& stderrDir)
{
    const int outFd = memfd_create("stdout", 0);
    const int errFd = memfd_create("stderr", 0);
    if (outFd < 0 || errFd < 0) {
        std::perror("fixture_run: memfd_create");
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fixture_run: fork");
        return false;
    }
    if (child == 0) RunChild(program, env, freshDir, outFd, errFd);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {}
    const std::string out = ReadAll(outFd);
    const std::string err = ReadAll(errFd);
    close(outFd);
    close(errFd);
    if (!stderrDir.empty()) {
        const std::string name = program.parent_path().filename().string() + "_" + program.filename().string();
        std::ofstream(stderrDir / (name + ".err"), std::ios::binary) << err;
    }

    // The status as a shell reports it: 128 and the signal for a killed run.
    const int rc = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    const fs::path base = fs::path(program).replace_extension();
    std::string text;
    int expectedRc = 0;
    if (ReadFile(fs::path(base).concat(".rc"), text)) expectedRc = std::atoi(text.c_str());

    bool ok = true;
    if (ReadFile(fs::path(base).concat(".out"), text)) {
        const std::string expected = WithoutTrailingNewlines(text);
        const std::string actual = WithoutTrailingNewlines(out);
        if (actual != expected) {
            std::printf("--- expected\n%s\n--- actual\n%s\n", expected.c_str(), actual.c_str());
            ok = false;
        }
    }
    if (ReadFile(fs::path(base).concat(".err"), text)) {
        const std::vector<std::string> said = Lines(err);
        const std::set<std::string> saidSet(said.begin(), said.end());
        bool allSaid = true;
        for (const std::string& line : Lines(text)) {
            if (!saidSet.count(line)) {
                std::printf("--- missing on standard error: %s\n", line.c_str());
                allSaid = false;
            }
        }
        ok = ok && allSaid;
    }
    if (WIFSIGNALED(wstatus)) {
        std::printf("killed by signal %d%s\n", WTERMSIG(wstatus),
                    WTERMSIG(wstatus) == SIGALRM ? " (over the time limit)" : "");
    }
    if (rc != expectedRc) {
        std::printf("exit status %d, expected %d\n", rc, expectedRc);
        ok = false;
    }
    // What it said: the missing lines' neighbours, a sanitizer's report.
    if (!ok) std::printf("--- standard error\n%s\n", WithoutTrailingNewlines(err).c_str());
    return ok;
}

// One fixture; false (with why written) when it fails.
bool CheckFixture(const fs::path& program, const fs::path& stderrDir)
{
    std::string env;
    ReadFile(fs::path(program).replace_extension(".env"), env);
    std::string freshDir;
    if (env.find(kFreshDir) != std::string::npos) {
        std::string pattern = (fs::temp_directory_path() / "veldra-fixture-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("fixture_run: mkdtemp");
            return false;
        }
        freshDir = pattern;
    }
    const bool ok = CheckFixtureRun(program, env, freshDir, stderrDir);
    std::error_code ec;
    if (!freshDir.empty()) fs::remove_all(freshDir, ec);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 1;
    fs::path stderrDir;
    if (argc > 2 && std::strcmp(argv[1], "--stderr") == 0) {
        stderrDir = argv[2];
        std::error_code ec;
        fs::create_directories(stderrDir, ec);
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: fixture_run [--stderr DIR] FILE.vdx...\n");
        return 2;
    }
    int failed = 0;
    for (int i = first; i < argc; ++i) {
        const fs::path program = fs::absolute(argv[i]);
        std::printf("[ RUN      ] %s\n", argv[i]);
        const bool ok = CheckFixture(program, stderrDir);
        std::printf(ok ? "[       OK ] %s\n" : "[  FAILED  ] %s\n", argv[i]);
        failed += ok ? 0 : 1;
    }
    std::printf("%d of %d fixtures failed\n", failed, argc - first);
    return failed ? 1 : 0;
}
