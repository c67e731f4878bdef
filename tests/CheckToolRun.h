#pragma once

#include <filesystem>
#include <string>

// Runs preltatrace-check, which the build places beside the test executable,
// with one argument, and returns its exit status (-1 when it could not run)
// with its standard output in output, each CR LF made LF.
int RunCheckTool(const std::filesystem::path& argument, std::string& output);
