// preltatrace-check PATH_OF_THE_HOST_EXECUTABLE: what PreltaTrace does in a
// host started from that executable, on this machine and for this user, found
// with the library's own start-up code. Exits 0 when the host writes records
// of levels 1 to 4, 1 when it writes none, 2 when it cannot tell.
#include <cstdio>
#include <string>

#include "CheckReport.h"
#include "SetLevel.h"
#include "config/SettingKeys.h"
#include "config/StartupConfig.h"
#include "platform/CheckPlatform.h"
#include "platform/Platform.h"

namespace {

constexpr int kWrites = 0;
constexpr int kWritesNothing = 1;
constexpr int kCannotTell = 2;

const char kUsage[] =
    "usage: preltatrace-check PATH_OF_THE_HOST_EXECUTABLE\n"
    "       preltatrace-check --keys   (the keys of [TraceSet], as a Markdown table)\n"
    "       preltatrace-check --set-level N PATH_OF_THE_HOST_EXECUTABLE\n"
    "         (writes TraceLevel=N into the host's RunInfo.ini, adding TraceReload=1)\n"
    "Shows which RunInfo.ini a host started from that executable reads, the trace\n"
    "level and trace file it gives, and why nothing would be written. Exits 0 when\n"
    "records of levels 1 to 4 are written, 1 when none are, 2 on a wrong call.\n";

// The host's folder given in place of its executable is taken as an
// executable of that name, whose RunInfo.ini is in the folder above: said
// first, so that the report is not read as the folder's own.
std::string FolderNote(const std::string& argument)
{
    if (prelta::platform::LookAtPath(argument).kind != prelta::platform::PathKind::kFolder) {
        return std::string();
    }
    return "note: " + prelta::platform::DisplayText(argument) +
           " is a folder, so this is for an executable of that name in the folder above it; "
           "give the path of the host's executable file\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        prelta::platform::WriteOutput(kUsage);
        return kWrites;
    }
    if (argc == 2 && std::string(argv[1]) == "--keys") {
        prelta::platform::WriteOutput(prelta::SettingKeysTable());
        return kWrites;
    }
    if (argc >= 2 && std::string(argv[1]) == "--set-level") return SetLevelCommand(argc, argv);
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return kCannotTell;
    }
    std::string folder;
    if (!prelta::platform::ArgumentExecutableFolder(1, folder)) {
        std::fprintf(stderr, "preltatrace-check: the folder of %s is not there\n", argv[1]);
        return kCannotTell;
    }
    const CheckReport report = CheckStartup(prelta::ReadStartupSettings(folder));
    prelta::platform::WriteOutput(FolderNote(argv[1]) + report.text);
    return report.writes ? kWrites : kWritesNothing;
}
