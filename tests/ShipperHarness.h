#pragma once

// Shippers of contrib/ run end to end on 127.0.0.1 over trace files that the
// library writes: a central rsyslog that receives, and a shipper on the
// "machine" (rsyslog or syslog-ng) that tails the Log folder. Each daemon runs
// in the foreground as a process of the test's own, with its configuration,
// pid file and work folder in the test's scratch folder, and is ended by its
// process id. The shipped configurations are used as they are but for paths,
// the address and the port.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "ExternalProgram.h"

namespace shipping {

namespace fs = std::filesystem;

// A record as the trace files hold it (a multi-line text spans several
// lines), mapped to the file name it was found in and the number of times.
using RecordCounts = std::map<std::string, std::map<std::string, int>>;
// Text to find in a shipped configuration, and what to put there instead.
using Replacements = std::map<std::string, std::string>;

// Whether line starts a record: a time stamp "[YYYY-".
bool StartsRecord(const std::string& line);
// The records of one file, joined as the shippers join them, in file order.
std::vector<std::string> RecordsOf(const fs::path& file);
// The central side's file name for a trace file: its path, "/" as "_".
std::string CentralName(const fs::path& file);
int CountOf(const RecordCounts& records);
RecordCounts Merged(RecordCounts first, const RecordCounts& second);
// The records of every trace file in folder, keyed by their central names.
RecordCounts RecordsInLogFolder(const fs::path& folder);
// The records of every file below folder, keyed by the file's name.
RecordCounts RecordsBelow(const fs::path& folder);
// Every record once, from the file it was written to; the first few
// differences as failures.
void ExpectSameRecords(const RecordCounts& received, const RecordCounts& written);
// Each file below central holds its records in the order of the trace file of
// its name in logFolder (a subsequence of it).
void ExpectFileOrderKept(const fs::path& central, const fs::path& logFolder);

// text with every occurrence of each key replaced, comments included, so that
// nothing in a configuration still points at a system folder or the default
// port; a failure for a key the text does not hold.
std::string Substituted(std::string text, const Replacements& replacements);

// Where syslog-ng is: the system's, or the one scripts/deps.sh unpacked into
// .deps/syslog-ng; false when neither is there.
bool FindSyslogNg();

class Daemons
{
public:
    // work: the folder for the daemons' configurations, state and output.
    explicit Daemons(const fs::path& work);
    ~Daemons();

    int Port() const { return _port; }
    fs::path CentralFolder() const { return _work / "logs"; }

    // The central rsyslog with a shipped configuration, its output written
    // below CentralFolder(); waits until it listens on Port().
    void StartCentral(const char* conf, Replacements replacements);
    void StopCentral();
    // The shipper with the shipped rsyslog or syslog-ng configuration, sending
    // to 127.0.0.1:Port(); "logFolder" is put in for the shipped glob.
    void StartRsyslogShipper(const char* conf, Replacements replacements);
    void StartSyslogNgShipper(const char* conf, Replacements replacements);
    bool ShipperRunning();
    void StopShipper();
    // Stops the shipper, then the central side, so that all it sent is written.
    void StopBoth();

    // Waits, a minute at most, until the central side holds count records.
    void AwaitReceived(int count);
    RecordCounts Received() const { return RecordsBelow(CentralFolder()); }

    // Copies the work folder and logFolder to keptFolder, for a failed test.
    void KeepForInspection(const fs::path& logFolder, const fs::path& keptFolder) const;

private:
    fs::path WriteRsyslogConfig(const std::string& name, const char* dropIn,
                                const Replacements& replacements);
    std::unique_ptr<BackgroundProgram> StartRsyslog(const std::string& name, const fs::path& conf);
    std::string Output(const std::string& name) const;

    fs::path _work;
    int _port = 0;
    std::unique_ptr<BackgroundProgram> _central;
    std::unique_ptr<BackgroundProgram> _shipper;
    std::string _shipperName;
};

}  // namespace shipping
