#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PreltaTrace.h"

namespace fs = std::filesystem;

// Reaches the trace object's private parts that the public interface cannot.
struct CPreltaTraceTestAccess {
    static void OpenFileToAppend(CPreltaTrace& trace) { trace.OpenFileToAppend(); }
    static int GetFileSize(CPreltaTrace& trace, const std::string& path)
    {
        return trace.GetFileSize(path);
    }
    static int RecordCount(CPreltaTrace& trace) { return trace._recordCount.load(); }
    static void CloseFile(CPreltaTrace& trace) { trace._outFile.close(); }
};

// Each test gets a fresh application-data folder holding the trace folder's
// Log folder, no RunInfo.ini beside the test executable, and a scratch
// current folder. The trace object is destroyed after each test.
class TraceTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CPreltaTrace* Start() { return CPreltaTrace::instance("test"); }
    void WriteRunInfo(const std::string& text);
    void RemoveLogFolder();
    // Moves the application-data folder, with a trace folder and Log folder,
    // to folder; false where the platform does not allow it.
    bool UseAppDataFolder(const fs::path& folder);

    fs::path LogFolder() const { return _traceFolder / "Log"; }
    // A path as the library builds it inside the Log folder.
    std::string LogPath(const std::string& fileName) const;
    fs::path Scratch() const { return _scratch; }

    // Traces count records at level 1, numbered from first.
    static void TraceNumbered(CPreltaTrace* trace, int first, int count);

    static std::vector<std::string> ReadLines(const fs::path& file);
    // The record line's end as written on this platform: "\r\n" on Windows.
    static std::string LineEnd();

private:
    fs::path _scratch;
    fs::path _traceFolder;
    fs::path _previousFolder;
};

// Runs body in a child process whose user has no application-data folder
// (no XDG_DATA_HOME, no HOME, no password-database entry) and returns its
// result, or -1 where such a process cannot be made.
int RunWithoutAppDataFolder(int (*body)());

// Whether "/" separates path components for the library ("\\" always does).
bool SlashSeparates();

// The folder of the running executable, where the library looks for RunInfo.ini.
fs::path ExecutableFolder();
