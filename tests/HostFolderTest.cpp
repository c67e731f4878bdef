// Run by an executable whose trace library lies in another folder, to show
// that RunInfo.ini is read beside the host program, not beside the library.
#include <fstream>

#include "TraceTestSupport.h"

namespace {

using HostFolderTest = TraceTest;

// Removes the file when the test ends, however it ends.
struct RemovedAtEnd {
    fs::path file;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
};

TEST_F(HostFolderTest, RunInfoBesideTheLibraryIsNotRead)
{
    const fs::path libraryFolder = LibraryFolder();
    ASSERT_FALSE(libraryFolder.empty());
    ASSERT_FALSE(fs::equivalent(libraryFolder, ExecutableFolder())) << libraryFolder;
    const RemovedAtEnd besideLibrary{libraryFolder / "RunInfo.ini"};
    std::ofstream(besideLibrary.file) << "[TraceSet]\nTraceLevel=1\n";

    EXPECT_EQ(Start()->GetTraceLevel(), 3);
    CPreltaTrace::destroy();

    WriteRunInfo("[TraceSet]\nTraceLevel=2\n");
    EXPECT_EQ(Start()->GetTraceLevel(), 2);
}

}  // namespace
