#pragma once

#include <filesystem>
#include <string>

// Copies of the running test host, started from folders of the test's choice:
// the library reads RunInfo.ini beside the executable that started the process.

// A copy exits with this plus the trace level it read, so that no other end
// (a crash, a filter that matched no test) passes for a level.
constexpr int kHostCopyExitBase = 40;

// The arguments that make a copy run its one test, which a normal run skips.
constexpr char kHostCopyArguments[] =
    "--gtest_also_run_disabled_tests --gtest_filter=HostCopy.DISABLED_ExitsWithTheTraceLevel";

// Copies this host (and on Windows the trace library beside it) into folder,
// runs the copy's host-copy test and returns its exit code; -1 when the copy
// cannot be made or run.
int RunHostCopy(const std::filesystem::path& folder);

// Removes folder and all it holds, however long the paths inside are.
void RemoveFolderTree(const std::filesystem::path& folder);

// Empty where this system's narrow paths are what the folder-name tests
// expect; otherwise why they cannot tell right from wrong here.
std::string FolderNamesUntestableBecause();
