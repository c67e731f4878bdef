// The trace file's states and its writes, on every platform.
#include "file/TraceFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class TraceFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        _folder = fs::temp_directory_path() / ("preltatrace_file_" + std::string(test->name()));
        fs::remove_all(_folder);
        fs::create_directories(_folder);
    }
    void TearDown() override { fs::remove_all(_folder); }

    std::string PathOf(const std::string& name) const { return (_folder / name).string(); }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void Put(prelta::CTraceFile& file, const std::string& bytes)
    {
        file.Write(bytes.data(), bytes.size());
    }

private:
    fs::path _folder;
};

TEST_F(TraceFileTest, ClosedWhenMadeAndWritesNothingThen)
{
    prelta::CTraceFile file;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.IsSilent());
    Put(file, "lost");
    EXPECT_FALSE(file.IsSilent());  // a closed file is not a failed one
}

// The bytes go in unchanged: no line-end translation, nothing held back.
TEST_F(TraceFileTest, TruncatingOpenEmptiesAndAppendingOpenKeeps)
{
    const std::string path = PathOf("trace.txt");
    std::ofstream(path, std::ios::binary) << "old\n";
    {
        prelta::CTraceFile file;
        file.OpenToAppend(path);
        ASSERT_TRUE(file.IsOpen());
        Put(file, "a\r\nb\n");
        EXPECT_EQ(Read(path), "old\na\r\nb\n");  // on disk before the close
    }
    prelta::CTraceFile file;
    file.OpenTruncated(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(Read(path), "");
    Put(file, "new\n");
    EXPECT_EQ(Read(path), "new\n");
}

// Both opens write at the end even when another writer added to the file, as
// a second process of the host does.
TEST_F(TraceFileTest, AppendingWritesAtTheCurrentEnd)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptying open" : "appending open");
        const std::string path = PathOf("trace.txt");
        prelta::CTraceFile file;
        if (emptied) {
            file.OpenTruncated(path);
        } else {
            file.OpenToAppend(path);
        }
        Put(file, "1\n");
        std::ofstream(path, std::ios::binary | std::ios::app) << "other\n";
        Put(file, "2\n");
        EXPECT_EQ(Read(path), "1\nother\n2\n");
        file.Close();
        fs::remove(path);
    }
}

// The file is emptied again and again while another writer appends to it, as
// a second process does at its start: each emptying comes before or after a
// whole write, never between the write's finding the end and its writing
// there, which would leave a gap of NUL bytes before the write.
TEST_F(TraceFileTest, EmptyingNeverFallsInsideAnotherWrite)
{
    const std::string path = PathOf("trace.txt");
    prelta::CTraceFile writer;
    writer.OpenTruncated(path);
    ASSERT_TRUE(writer.IsOpen());
    std::atomic<bool> stop{false};
    std::thread writing([&] {
        const std::string record(70, 'r');
        while (!stop) Put(writer, record + "\n");
    });
    bool gap = false;
    for (int round = 0; round < 50 && !gap; ++round) {
        prelta::CTraceFile emptier;
        emptier.OpenTruncated(path);
        emptier.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // What the file holds now; the writer may add faster than a read goes.
        std::ifstream file(path, std::ios::binary);
        std::string content(static_cast<std::size_t>(fs::file_size(path)), '\0');
        file.read(&content[0], static_cast<std::streamsize>(content.size()));
        content.resize(static_cast<std::size_t>(file.gcount()));
        gap = content.find('\0') != std::string::npos;
    }
    stop = true;
    writing.join();
    EXPECT_FALSE(gap) << "an emptying fell inside a write";
}

TEST_F(TraceFileTest, OpensOnlyWhenClosed)
{
    const std::string first = PathOf("first.txt");
    const std::string second = PathOf("second.txt");
    prelta::CTraceFile file;
    file.OpenTruncated(first);
    file.OpenTruncated(second);  // already open: keeps the first
    Put(file, "x");
    EXPECT_EQ(Read(first), "x");
    EXPECT_FALSE(fs::exists(second));
    file.Close();
    file.OpenToAppend(second);
    Put(file, "y");
    EXPECT_EQ(Read(second), "y");
}

// A failed open silences the file for good: a later open of a good path,
// truncating or appending, opens nothing.
TEST_F(TraceFileTest, FailedOpenSilencesForGood)
{
    prelta::CTraceFile file;
    file.OpenTruncated(PathOf("missing/trace.txt"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.IsSilent());
    file.OpenTruncated(PathOf("good.txt"));
    file.OpenToAppend(PathOf("good.txt"));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(fs::exists(PathOf("good.txt")));
}

TEST_F(TraceFileTest, SilencedFileWritesNothingAndOpensNothing)
{
    const std::string path = PathOf("trace.txt");
    prelta::CTraceFile file;
    file.OpenTruncated(path);
    Put(file, "kept\n");
    file.Silence();
    Put(file, "dropped\n");
    EXPECT_EQ(Read(path), "kept\n");
    file.Close();
    file.OpenTruncated(path);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Read(path), "kept\n");  // not emptied either
}

// A folder cannot be opened for writing, truncating or appending.
TEST_F(TraceFileTest, FolderCannotBeOpened)
{
    for (const bool append : {false, true}) {
        prelta::CTraceFile file;
        if (append) {
            file.OpenToAppend(PathOf(""));
        } else {
            file.OpenTruncated(PathOf(""));
        }
        EXPECT_FALSE(file.IsOpen()) << append;
        EXPECT_TRUE(file.IsSilent()) << append;
    }
}

}  // namespace
