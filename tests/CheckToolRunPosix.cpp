#include <sys/wait.h>
#include <unistd.h>

#include "CheckToolRun.h"
#include "TraceTestSupport.h"

int RunCheckTool(const fs::path& argument, std::string& output)
{
    return RunCheckTool(std::vector<fs::path>{argument}, output);
}

int RunCheckTool(const std::vector<fs::path>& arguments, std::string& output)
{
    const std::string tool = (ExecutableFolder() / "preltatrace-check").string();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv{const_cast<char*>(tool.c_str())};
        for (const fs::path& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    output.clear();
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool SystemProfileValue(const fs::path& /*file*/, const char* /*section*/, const char* /*key*/,
                        std::string& /*value*/)
{
    return false;
}
