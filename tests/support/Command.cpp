/*
 * Runs a shell command in a forked child with one pipe to its standard input and one from its
 * output. A thread feeds the input while the caller reads the output to its end, and after that
 * the child is reaped for its exit code. mustRun builds on this and turns a nonzero status into an
 * exception.
 */
#include "tests/support/Command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace zdtest {

CommandResult runCommand(const std::string &command, std::string_view input, Stderr err)
{
    // A peer that stops reading early must not kill the test with SIGPIPE.
    static const bool ignored = (std::signal(SIGPIPE, SIG_IGN), true);
    (void)ignored;
    CommandResult result;
    int toChild[2], fromChild[2];
    // O_CLOEXEC drops the pipe ends at exec, leaving the child just the copies dup2 made.
    // Otherwise the child would hold the write end of its own input and never see it end.
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return result;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]), close(toChild[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        if (err == Stderr::Merge)
            dup2(fromChild[1], 2);
        if (err == Stderr::Drop) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    // If the parent kept this write end open, the read loop below would never reach end of file.
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]), close(fromChild[0]);
        return result;
    }
    // Fed from a thread so that a large output cannot block the child.
    std::thread feeder([&] {
        for (size_t off = 0; off < input.size();) {
            const ssize_t w = write(toChild[1], input.data() + off, input.size() - off);
            if (w <= 0)
                break;
            off += static_cast<size_t>(w);
        }
        close(toChild[1]);
    });
    char buf[65536];
    for (ssize_t r; (r = read(fromChild[0], buf, sizeof buf)) > 0;)
        result.out.append(buf, static_cast<size_t>(r));
    close(fromChild[0]);
    feeder.join();
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::string mustRun(const std::string &command, std::string_view input)
{
    CommandResult r = runCommand(command, input, Stderr::Merge);
    if (!r.ok())
        throw CommandFailed("command failed with status " + std::to_string(r.status) + ": " + command + "\n" + r.out);
    return r.out;
}

std::string shellQuote(std::string_view text)
{
    std::string out = "'";
    // A single quote closes the word, adds an escaped quote and opens the word again: it's becomes
    // 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace zdtest
