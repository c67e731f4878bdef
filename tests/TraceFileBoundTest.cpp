// The bound of a run's trace files, with a removal that the test controls.
#include "file/TraceFileBound.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The files the fake removal refuses, as a reader's handle makes Windows
// refuse, and every removal asked for.
std::set<std::string> held;
std::vector<std::string> asked;

bool FakeRemove(const std::string& path)
{
    asked.push_back(path);
    return held.count(path) == 0;
}

class TraceFileBoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        held.clear();
        asked.clear();
    }

    // The removals that starting path asked for.
    static std::vector<std::string> Start(prelta::CTraceFileBound& bound, const std::string& path)
    {
        asked.clear();
        bound.FileStarted(path);
        return asked;
    }

    using Names = std::vector<std::string>;
};

TEST_F(TraceFileBoundTest, RemovesTheFileThatFallsBeyondTheBound)
{
    prelta::CTraceFileBound bound(3, "t_0", FakeRemove);
    EXPECT_EQ(Start(bound, "t_0"), Names{});
    EXPECT_EQ(Start(bound, "t_1"), Names{});
    EXPECT_EQ(Start(bound, "t_2"), Names{});
    EXPECT_EQ(Start(bound, "t_3"), Names{"t_0"});
    EXPECT_EQ(Start(bound, "t_4"), Names{"t_1"});
    EXPECT_EQ(Start(bound, "t_5"), Names{"t_2"});
}

TEST_F(TraceFileBoundTest, OneFileKeepsOnlyTheCurrent)
{
    prelta::CTraceFileBound bound(1, "t_0", FakeRemove);
    EXPECT_EQ(Start(bound, "t_1"), Names{"t_0"});
    EXPECT_EQ(Start(bound, "t_2"), Names{"t_1"});
}

TEST_F(TraceFileBoundTest, FileThatCannotGoIsTriedAgainAtEachStart)
{
    prelta::CTraceFileBound bound(2, "t_0", FakeRemove);
    held = {"t_0"};
    Start(bound, "t_1");
    EXPECT_EQ(Start(bound, "t_2"), Names{"t_0"});
    EXPECT_EQ(Start(bound, "t_3"), (Names{"t_0", "t_1"}));
    held.clear();
    EXPECT_EQ(Start(bound, "t_4"), (Names{"t_0", "t_2"}));
    EXPECT_EQ(Start(bound, "t_5"), Names{"t_3"});
}

// One pass removes an older file and keeps a held one behind it: the held
// file moves up in the list and is tried again, not forgotten.
TEST_F(TraceFileBoundTest, HeldFileBehindARemovedOneIsTriedAgain)
{
    prelta::CTraceFileBound bound(1, "t_0", FakeRemove);
    held = {"t_0"};
    EXPECT_EQ(Start(bound, "t_1"), Names{"t_0"});
    held = {"t_1"};
    EXPECT_EQ(Start(bound, "t_2"), (Names{"t_0", "t_1"}));
    held.clear();
    EXPECT_EQ(Start(bound, "t_3"), (Names{"t_1", "t_2"}));
}

// A name without "_" is its own successor: the file started again is the
// newest, never one to remove.
TEST_F(TraceFileBoundTest, NameStartedAgainIsTheNewest)
{
    prelta::CTraceFileBound one(1, "plain", FakeRemove);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Start(one, "plain"), Names{});

    prelta::CTraceFileBound two(2, "a", FakeRemove);
    Start(two, "b");
    EXPECT_EQ(Start(two, "a"), Names{});
    EXPECT_EQ(Start(two, "c"), Names{"b"});
}

// Files that stay held are tried again up to a limit; beyond it the oldest
// are left on disk and no longer tried, so a run's every switch stays short.
TEST_F(TraceFileBoundTest, TriesAtMostSoManyHeldFilesAgain)
{
    const std::size_t limit = prelta::CTraceFileBound::kMaxRetried;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < limit + 6; ++i) names.push_back("t_" + std::to_string(i));
    prelta::CTraceFileBound bound(1, names.front(), FakeRemove);
    held.insert(names.begin(), names.end());
    for (const std::string& name : names) Start(bound, name);
    held.clear();
    const Names removed = Start(bound, "t_last");
    // The newest held files and the one just before t_last, oldest first.
    const Names expected(names.end() - static_cast<std::ptrdiff_t>(limit) - 1, names.end());
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(Start(bound, "t_after"), Names{"t_last"});
}

}  // namespace
