// Child processes with argument vectors.
#include "platform/afx/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>
#include <sstream>

// posix_spawnp takes the environment explicitly; passing environ gives each child this process's
// current environment.
extern char** environ;

namespace {

// posix_spawnp with standard output and error on /dev/null when quiet.
bool Spawn(pid_t& pid, std::vector<char*>& args, bool quiet)
{
    // Without quiet the child shares this process's standard output and error; posix_spawnp
    // searches PATH for args[0], and only a zero result counts as started.
    if (!quiet) return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // These actions run in the child before the program starts, so descriptors 1 and 2 are
    // reopened there while the parent's own stay untouched.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    // The actions object is needed only during the spawn call, so it is destroyed whether or not
    // the spawn succeeded.
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0;
}

}  // namespace

int AfxSpawn(const std::vector<std::string>& argv, bool wait, bool quiet)
{
    // 127 is also the result for a program that could not start, so an empty argv and a missing
    // command look alike to the caller.
    if (argv.empty()) return 127;
    std::vector<char*> args;
    // The pointers point into argv's strings, which outlive the spawn call; posix_spawnp needs the
    // array to end in a null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (!Spawn(pid, args, quiet)) return 127;
    if (!wait) {
        // A detached waiter reaps the child so it leaves no zombie.
        std::thread([pid] {
            int st = 0;
            while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return 0;
    }
    int status = 0;
    // A wait interrupted by a signal is retried; any other waitpid failure reads as 127.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return 127;
    }
    // A child ended by a signal has no exit status and also gives 127, as does a command that
    // itself exits with 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

bool AfxSpawnThen(const std::vector<std::string>& argv, std::function<void(int)> done, bool quiet)
{
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (!Spawn(pid, args, quiet)) return false;
    // pid is captured by value and done is moved in, so the thread holds nothing from this frame;
    // done runs on that thread.
    std::thread([pid, done = std::move(done)] {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (done) done(WIFEXITED(st) ? WEXITSTATUS(st) : 127);
    }).detach();
    return true;
}

std::string AfxSpawnOutput(const std::vector<std::string>& argv)
{
    if (argv.empty()) return {};
    int fds[2];
    // O_CLOEXEC keeps the pipe ends out of other programs started meanwhile; the copy made onto
    // descriptor 1 in the child does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent's write end must be closed before reading, or read never sees end of file while a
    // writer remains.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            // Output is drained before waitpid, so a child that fills the pipe is never left
            // blocked; the loop ends at end of file or a non-EINTR error.
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            out.append(buf, (size_t)n);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A nonzero exit or a death by signal throws away what was read, so empty means either
        // failure or no output.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.clear();
    }
    close(fds[0]);
    return out;
}

bool AfxCommandExists(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
        // Empty entries, from "::" or a colon at either end, are skipped rather than taken as the
        // current directory.
        if (dir.empty()) continue;
        // access with X_OK tests execute permission for the joined path; the first directory that
        // grants it ends the search.
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}
