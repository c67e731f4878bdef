#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What a run of preltatrace-check gave: its exit status (-1 when it could not
// run), its standard output and its standard error, each CR LF made LF.
struct CheckToolRun {
    int exitStatus = -1;
    std::string output;
    std::string errors;
};

// Runs preltatrace-check, which the build places beside the test executable,
// with the arguments given.
CheckToolRun RunCheckToolWith(const std::vector<std::filesystem::path>& arguments);

// The same as a user whose permissions are those of the files' modes: root
// runs it as the user nobody. An exit status of -1 where no such run can be
// made (Windows).
CheckToolRun RunCheckToolWithoutWriteAccess(const std::vector<std::filesystem::path>& arguments);

// Runs it with one argument; returns the exit status and the output in output.
inline int RunCheckTool(const std::filesystem::path& argument, std::string& output)
{
    const CheckToolRun run = RunCheckToolWith({argument});
    output = run.output;
    return run.exitStatus;
}
