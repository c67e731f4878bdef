#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>
#include <vector>

// Real programs (lnav, rsyslogd) run by the tests, POSIX only.

// Whether a program of that name is on the PATH.
bool ProgramOnPath(const std::string& name);

bool RunningInCi();

// In a test or its SetUp: skips the test when the tool is missing, or fails
// it when CI=true (CI installs every tool).
#define SKIP_OR_FAIL_WITHOUT(tool)                                                  \
  if (!ProgramOnPath(tool)) {                                                       \
    if (RunningInCi()) {                                                            \
      FAIL() << tool << " is missing (scripts/deps.sh test)";                       \
    }                                                                               \
    GTEST_SKIP() << tool << " is not installed (scripts/deps.sh test installs it)"; \
  }

// Runs a program to its end with its output and errors sent to outputFile and
// returns its exit status; -1 when it could not run or took longer than
// limitSeconds (it is then killed).
int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& outputFile,
               int limitSeconds);

// A program running beside the test, ended by its process id: Stop() sends
// SIGTERM and waits for it (SIGKILL after a while); the destructor stops it.
class BackgroundProgram
{
public:
    BackgroundProgram(const std::vector<std::string>& argv,
                      const std::filesystem::path& outputFile);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    bool IsRunning();
    // Returns the exit status, or -1 when it had to be killed or was not running.
    int Stop();

private:
    pid_t _pid;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
int FreeLoopbackPort();
// Whether something accepts connections on 127.0.0.1:port.
bool LoopbackPortListens(int port);

std::string ReadWholeFile(const std::filesystem::path& file);
