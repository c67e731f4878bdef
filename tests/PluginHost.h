#pragma once

// What the plugin host (PluginHostWin32.cpp), its plugins and the test that
// runs it agree on.

// The host's exit codes.
constexpr int kHostDone = 0;
constexpr int kHostUsage = 2;
constexpr int kHostPluginNotLoaded = 3;
constexpr int kHostLevelNotFollowed = 4;
// The watchdog ended a host that had not finished in time: something hung.
constexpr int kHostHung = 75;
constexpr unsigned kWatchdogMilliseconds = 8000;

// Records of the host's second thread; in the loader-lock case enough for a
// file switch.
constexpr int kThreadRecords = 20;
constexpr int kThreadRecordsPastASwitch = 3010;
constexpr char kThreadTag[] = "THREAD";
constexpr char kPluginTag[] = "PLUGIN";

// The loader-lock holder's DllMain waits this long for the host's thread to
// finish tracing, then fails the load; the thread waits at most
// kFollowMilliseconds of that for the level it wrote to be followed (a look
// at RunInfo.ini comes once a second).
constexpr unsigned kHolderWaitMilliseconds = 6000;
constexpr unsigned kFollowMilliseconds = 3000;

// Events of the loader-lock case, named for the host process: the holder sets
// the first while its DllMain runs, the host's thread the second when done.
// printf formats that take the process id.
constexpr char kHoldingEventFormat[] = "Local\\preltatrace-holding-%lu";
constexpr char kTracedEventFormat[] = "Local\\preltatrace-traced-%lu";
