#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs preltatrace-check, which the build places beside the test executable,
// with one argument, and returns its exit status (-1 when it could not run)
// with its standard output in output, each CR LF made LF.
int RunCheckTool(const std::filesystem::path& argument, std::string& output);

// The same with several arguments.
int RunCheckTool(const std::vector<std::filesystem::path>& arguments, std::string& output);

// The value of key in section of file as the system's profile functions read
// it (GetPrivateProfileStringA); false where the system has none (POSIX).
bool SystemProfileValue(const std::filesystem::path& file, const char* section, const char* key,
                        std::string& value);
