// preltatrace-check PATH_OF_THE_HOST_EXECUTABLE: what PreltaTrace does in a
// host started from that executable, on this machine and for this user, found
// with the library's own start-up code. Exits 0 when the host writes records
// of levels 1 to 4, 1 when it writes none, 2 on a wrong call.
#include <cstdio>
#include <cstring>
#include <string>

#include "CheckReport.h"
#include "config/SettingKeys.h"
#include "config/StartupConfig.h"
#include "platform/CheckPlatform.h"
#include "platform/Platform.h"

namespace platform = prelta::platform;

namespace {

constexpr int kWrites = 0;
constexpr int kWritesNothing = 1;
constexpr int kWrongCall = 2;

const char kUsage[] =
    "usage: preltatrace-check PATH_OF_THE_HOST_EXECUTABLE\n"
    "       preltatrace-check --keys      the keys of [TraceSet], as a Markdown table\n"
    "       preltatrace-check --version   the version of the tool and its library\n"
    "       preltatrace-check --help      this text\n"
    "Shows which RunInfo.ini a host started from that executable reads, the trace\n"
    "level and trace file it gives, the mistakes in that file, and why nothing\n"
    "would be written. Exits 0 when records of levels 1 to 4 are written, 1 when\n"
    "none are, 2 on a wrong call.\n";

// A wrong call: one line on the standard error.
int WrongCall(const std::string& what)
{
    std::fprintf(stderr, "preltatrace-check: %s\n", what.c_str());
    return kWrongCall;
}

int Help(char**)
{
    platform::WriteOutput(kUsage);
    return kWrites;
}

int Version(char**)
{
    platform::WriteOutput("preltatrace-check " PRELTATRACE_VERSION "\n");
    return kWrites;
}

int Keys(char**)
{
    platform::WriteOutput(prelta::SettingKeysTable());
    return kWrites;
}

// An option, the number of arguments that follow it, and what it does with
// them (given from argv[2] on).
struct Option {
    const char* name;
    int arguments;
    int (*run)(char** arguments);
};

const Option kOptions[] = {
    {"--help", 0, Help},
    {"-h", 0, Help},
    {"--version", 0, Version},
    {"--keys", 0, Keys},
};

int RunOption(int argc, char** argv)
{
    for (const Option& option : kOptions) {
        if (std::strcmp(argv[1], option.name) != 0) continue;
        if (argc != option.arguments + 2) {
            return WrongCall(std::string(option.name) + " takes " +
                             std::to_string(option.arguments) + " arguments (see --help)");
        }
        return option.run(argv + 2);
    }
    return WrongCall(std::string("unknown option ") + argv[1] + " (see --help)");
}

// Why the host's path given as argument number index cannot be checked;
// empty when it can.
std::string HostPathMistake(int index, const char* argument)
{
    switch (platform::ArgumentPathKind(index)) {
        case platform::PathKind::kFile:
            return std::string();
        case platform::PathKind::kNothing:
            return std::string(argument) +
                   " does not exist: give the path of the host's executable";
        case platform::PathKind::kFolder:
            return std::string(argument) +
                   " is a folder: give the path of the host's executable file in it";
        default:
            return std::string(argument) +
                   " is not a regular file: give the path of the host's executable";
    }
}

int CheckHost(const char* argument)
{
    const std::string mistake = HostPathMistake(1, argument);
    if (!mistake.empty()) return WrongCall(mistake);
    std::string folder;
    if (!platform::ArgumentExecutableFolder(1, folder)) {
        return WrongCall(std::string("the folder of ") + argument + " cannot be had");
    }
    LoadProblem load;
    platform::ArgumentCannotLoadLibrary(1, load.why, load.mend);
    const CheckReport report = CheckStartup(prelta::ReadStartupSettings(folder), load);
    platform::WriteOutput(report.text);
    return report.writes ? kWrites : kWritesNothing;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && argv[1][0] == '-') return RunOption(argc, argv);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return kWrongCall;
    }
    return CheckHost(argv[1]);
}
