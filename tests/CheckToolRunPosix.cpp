/*
 * Runs the check tool as a child process and returns its exit status and both output streams. The
 * two public calls share RunTool and differ only in whether the child gives up root before it
 * becomes the tool. RunTool reads the output to its end, then the errors, and waits for the child
 * last.
 */
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CheckToolRun.h"
#include "TraceTestSupport.h"

namespace {

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
    return text;
}

// The user nobody, whom root becomes to lack write access.
constexpr uid_t kNobody = 65534;

// The tool's output and errors are short: each pipe holds all of them, so
// they are read one after the other.
CheckToolRun RunTool(const std::vector<fs::path>& arguments, bool asNobody)
{
    CheckToolRun run;
    const std::string tool = (ExecutableFolder() / "preltatrace-check").string();
    std::vector<std::string> words{tool};
    for (const fs::path& argument : arguments) words.push_back(argument.string());
    std::vector<char*> argv;
    // These pointers lead into words, which must stay unchanged until execv.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    int output[2];
    int errors[2];
    if (pipe(output) != 0) return run;
    if (pipe(errors) != 0) return run;
    const pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        for (const int fd : {output[0], output[1], errors[0], errors[1]}) close(fd);
        // The user id changes last: once it is no longer root, the child may not change its
        // groups.
        if (asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            _exit(126);
        }
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    // While the parent holds a write end, read never sees the end of the pipe.
    close(output[1]);
    close(errors[1]);
    run.output = ReadAll(output[0]);
    run.errors = ReadAll(errors[0]);
    int status = 0;
    // A child killed by a signal leaves the exit status at -1.
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        run.exitStatus = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace

CheckToolRun RunCheckToolWith(const std::vector<fs::path>& arguments)
{
    return RunTool(arguments, false);
}

CheckToolRun RunCheckToolWithoutWriteAccess(const std::vector<fs::path>& arguments)
{
    return RunTool(arguments, geteuid() == 0);
}
