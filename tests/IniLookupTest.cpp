// The platform's lookup on real files: the POSIX layer's own parser on Linux,
// GetPrivateProfileStringA on Windows. Both must answer the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "IniCases.h"
#include "config/IniText.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;
using prelta::platform::ReadIniString;

namespace {

class IniLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _folder = fs::temp_directory_path() /
                  ("preltatrace-ini-" + std::to_string(std::random_device()()));
        fs::create_directories(_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    std::string IniFile(const std::string& text) const
    {
        const fs::path file = _folder / "RunInfo.ini";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file.string();
    }
    const fs::path& Folder() const { return _folder; }

private:
    fs::path _folder;
};

TEST_F(IniLookupTest, AnswersTheSharedTable)
{
    for (const IniCase& c : kIniCases) {
        EXPECT_EQ(ReadIniString(IniFile(c.text), "TraceSet", "TraceLevel", "DEF"), ExpectedValue(c))
            << c.what;
    }
}

TEST_F(IniLookupTest, UnreadableFileGivesTheDefault)
{
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"missing file", (Folder() / "missing.ini").string()},
        {"missing folder", (Folder() / "missing" / "RunInfo.ini").string()},
        {"a folder", Folder().string()},
        {"empty path", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadIniString(c.path, "TraceSet", "TraceLevel", "DEF"), "DEF") << c.what;
    }
}

// A file larger than the largest that is read counts as missing. The files
// hold the key first and zeros after it (sparse, so they cost no disk); the
// Win32 lookup on its own would read the whole of such a file, and under Wine
// takes its size modulo 4 GiB, so it would find the key in the last two.
TEST_F(IniLookupTest, FileAboveTheLargestReadCountsAsMissing)
{
    const struct {
        const char* what;
        std::uint64_t size;
        const char* expected;
    } cases[] = {
        {"the largest read", prelta::kMaxIniFileSize, "1"},
        {"one byte more", prelta::kMaxIniFileSize + 1, "DEF"},
        {"4 GiB and 1 MiB", (std::uint64_t{4} << 30) + (1u << 20), "DEF"},
        {"1 TiB", std::uint64_t{1} << 40, "DEF"},
    };
    for (const auto& c : cases) {
        const std::string file = IniFile("[TraceSet]\r\nTraceLevel=1\r\n");
        // One byte at the end; fs::resize_file stops at 2 GiB with MinGW.
        std::fstream(file, std::ios::binary | std::ios::in | std::ios::out)
            .seekp(static_cast<std::streamoff>(c.size - 1))
            .put('\0');
        ASSERT_EQ(fs::file_size(file), c.size) << c.what;
        EXPECT_EQ(ReadIniString(file, "TraceSet", "TraceLevel", "DEF"), c.expected) << c.what;
    }
}

TEST_F(IniLookupTest, DefaultIsReturnedAsWindowsDoes)
{
    const std::string paths[] = {IniFile("[TraceSet]\n"), (Folder() / "missing.ini").string(), ""};
    for (const std::string& path : paths) {
        for (const IniDefaultCase& c : kIniDefaultCases) {
            EXPECT_EQ(ReadIniString(path, "TraceSet", "TraceLevel", c.defaultValue), c.expected)
                << path << ": " << c.defaultValue;
        }
    }
}

TEST_F(IniLookupTest, LongDefaultIsCutLikeAValue)
{
    EXPECT_EQ(ReadIniString(IniFile(""), "TraceSet", "TracePath", kLong300.c_str()).size(), 259u);
    EXPECT_EQ(ReadIniString("", "TraceSet", "TracePath", kLong300.c_str()).size(), 259u);
}

}  // namespace
