// Users whose profile folder the ANSI code page cannot spell. GetOutFilePath()
// is narrow; whatever form it takes, it must name the user's real folder, so
// the records are read back here through the wide functions only.
#include <windows.h>

#include "HostCopy.h"
#include "TraceTestSupport.h"

namespace {

constexpr int kMax = CPreltaTrace::FILE_MAX_RECORD_COUNT;

class ProfileFolderTest : public TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        const std::string untestable = FolderNamesUntestableBecause();
        if (!untestable.empty()) GTEST_SKIP() << untestable;
    }
};

std::string ReadWide(const fs::path& file)
{
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return "<no file " + file.u8string() + ">";
    std::string content;
    char chunk[4096];
    DWORD length = 0;
    while (ReadFile(handle, chunk, sizeof chunk, &length, nullptr) && length > 0) {
        content.append(chunk, length);
    }
    CloseHandle(handle);
    return content;
}

// Volume and file index, which name one file however a path spells it; no
// file at all matches nothing.
struct FileId {
    bool found = false;
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const FileId& other) const
    {
        return found && other.found && volume == other.volume && high == other.high &&
               low == other.low;
    }
};

FileId IdOf(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool found = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return {found, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

FileId IdThroughNarrowPath(const std::string& path)
{
    return IdOf(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileId IdThroughWidePath(const fs::path& path)
{
    return IdOf(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The folders of the file at path made with CreateDirectoryA, as a host does.
void CreateFoldersNarrow(const std::string& path)
{
    for (std::size_t end = path.find('\\', 3); end != std::string::npos;
         end = path.find('\\', end + 1)) {
        CreateDirectoryA(path.substr(0, end).c_str(), nullptr);
    }
}

std::string AnsiText(const fs::path& path)
{
    const std::wstring& wide = path.native();
    std::string text(wide.size() * 2, '\0');
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &text[0],
                            static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

bool IsAscii(const std::string& text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

TEST_F(ProfileFolderTest, RecordsReachTheRealProfileFolder)
{
    const struct {
        const char* name;
        bool codePageSpellsIt;  // in 1252
    } cases[] = {
        {u8"Łukasz", false},
        {u8"Пользователь", false},
        {u8"山田太郎", false},
        {u8"Prüfung", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path profile = Scratch() / "users" / fs::u8path(c.name);
        ASSERT_TRUE(UseAppDataFolder(profile / "AppData" / "Roaming"));
        const fs::path first = LogFolder() / "trace_0.txt";

        CPreltaTrace* trace = Start();
        const std::string path = trace->GetOutFilePath();
        if (c.codePageSpellsIt) {
            EXPECT_EQ(path, AnsiText(first));  // the long form, as the user knows it
        } else {
            EXPECT_TRUE(IsAscii(path)) << "not the short form: " << path;
        }
        trace->Traceout(1, "T", "f.cpp", 1, "in the profile");
        EXPECT_NE(ReadWide(first).find("in the profile"), std::string::npos);
        EXPECT_TRUE(IdThroughNarrowPath(path) == IdThroughWidePath(first)) << path;

        TraceNumbered(trace, 0, kMax);  // the last one switches
        const std::string next = trace->GetOutFilePath();
        EXPECT_EQ(next.substr(next.size() - 12), "\\trace_1.txt");
        EXPECT_NE(ReadWide(LogFolder() / "trace_1.txt").find("record 2999"), std::string::npos);
        EXPECT_TRUE(IdThroughNarrowPath(next) == IdThroughWidePath(LogFolder() / "trace_1.txt"));
        CPreltaTrace::destroy();

        // Without the trace folder the object is silent; the host makes the
        // folders that GetOutFilePath() names and starts the object again.
        fs::remove_all(LogFolder().parent_path().parent_path());
        CreateFoldersNarrow(Start()->GetOutFilePath());
        CPreltaTrace::destroy();
        Start()->Traceout(1, "T", "f.cpp", 1, "after the host made the folders");
        CPreltaTrace::destroy();
        EXPECT_NE(ReadWide(first).find("after the host made the folders"), std::string::npos);
    }
}

// Application-data folders of 226 to 248 characters. The narrow calls take
// folders of up to 247 characters, and the deepest folder built on this one is
// 20 characters longer (\\Corvane\\Tessivo\\Log): up to 227 characters the long
// form fits and is kept, from 228 on the short form is taken. Either way the
// host can make the folders that GetOutFilePath() names with CreateDirectoryA,
// and the records reach the real folder.
TEST_F(ProfileFolderTest, LongAppDataFolderTakesTheShortFormWhereItsLogFolderWouldNotFit)
{
    constexpr std::size_t kLongestNarrowFolder = 247;
    constexpr std::size_t kLogFolderAddition = 20;
    const fs::path parent = Scratch() / "long";
    for (std::size_t length = 226; length <= 248; ++length) {
        SCOPED_TRACE("application-data folder of " + std::to_string(length) + " characters");
        const std::size_t nameLength = length - parent.native().size() - 1;
        ASSERT_LT(nameLength, 255u);
        const fs::path appData = parent / std::string(nameLength, 'x');
        ASSERT_EQ(appData.native().size(), length);
        ASSERT_TRUE(UseAppDataFolder(appData));
        const fs::path first = LogFolder() / "trace_0.txt";

        const std::string path = Start()->GetOutFilePath();
        const std::string logFolder = path.substr(0, path.rfind('\\'));
        if (length + kLogFolderAddition <= kLongestNarrowFolder) {
            EXPECT_EQ(path, AnsiText(first)) << "not the long form";
        } else {
            EXPECT_LE(logFolder.size(), kLongestNarrowFolder) << path;
        }
        CPreltaTrace::destroy();

        RemoveFolderTree(appData / "Corvane");
        CreateFoldersNarrow(path);
        Start()->Traceout(1, "T", "f.cpp", 1, "after the host made the folders");
        CPreltaTrace::destroy();
        EXPECT_NE(ReadWide(first).find("after the host made the folders"), std::string::npos);
        RemoveFolderTree(appData);
    }
}

}  // namespace
