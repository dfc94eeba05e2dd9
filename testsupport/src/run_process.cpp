/*
 * Runs a child process with its output and error streams captured through two pipes, and reads
 * whole files into strings. run_process() spawns the child, closes its own write ends, drains both
 * pipes and only then waits for the exit status, so a child with much output cannot block on a
 * full pipe.
 */
#include "velm/testsupport/testsupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

extern char** environ;

namespace velm::testsupport {
namespace {

// Reads both pipes to their end, so that neither fills while the other is waited on.
void drain(int out_fd, int err_fd, ProcessResult* r) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&r->out, &r->err};
    int open = 2;
    char buffer[65536];
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read too, since data may still be buffered; read() returning 0 is what
            // ends a stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, size_t(n));
            } else {
                close(fds[i].fd);
                // poll() skips negative descriptors.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ProcessResult run_process(const std::vector<std::string>& argv) {
    ProcessResult r;
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the child, except for the copies that dup2 makes as
    // 1 and 2.
    if (pipe2(out, O_CLOEXEC) != 0)
        return r;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, drain() would not see the end of the stream.
    close(out[1]);
    close(err[1]);
    drain(out[0], err[0], &r);
    int status = 0;
    // A failed spawn or a death by signal leaves the status at its initial value.
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    return r;
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace velm::testsupport
