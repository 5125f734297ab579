// The abstract port: error accessors, optional operations, the open-count table and the fatal
// bodies of operations a port does not provide.
#include "COMLINK.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace comlink_test {
namespace {

// Reaches the protected open-count helpers.
class CountingPort : public ComPort {
public:
    using ComPort::HoldsOpenCount;
    using ComPort::RaiseOpenCount;
};

// Restores the open-count entries a test touches.
class OpenCountTest : public ::testing::Test {
protected:
    // Copies the whole open-count table before each test and writes it back afterwards, so entries
    // a test sets or leaves raised never reach another test that depends on exact counts.
    void SetUp() override { std::memcpy(m_saved, g_portOpenCount, sizeof m_saved); }
    void TearDown() override { std::memcpy(g_portOpenCount, m_saved, sizeof m_saved); }

private:
    // One saved entry per table slot; sizeof m_saved is the byte count both copies use, so it must
    // keep the type and length of g_portOpenCount.
    std::uint16_t m_saved[COMLINK_MAX_PORTS];
};

// A default-built port refers to table index 0 and carries CL_OK, which the open-count tests rely
// on when they leave the index unchanged.
TEST(ComPortTest, FreshPortHasIndexZeroAndNoError) {
    ComPort port;
    EXPECT_EQ(port.m_nPortIndex, 0);
    EXPECT_EQ(port.PeekLastError(), CL_OK);
}

// Peek reads the stored code any number of times without changing it; Take returns it once and
// leaves CL_OK behind, so a second Take yields CL_OK.
TEST(ComPortTest, PeekLeavesTheCodeAndTakeResetsIt) {
    ComPort port;
    port.m_nLastError = CL_ERR_SHORT_WRITE;
    EXPECT_EQ(port.PeekLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port.PeekLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port.TakeLastError(), CL_ERR_SHORT_WRITE);
    EXPECT_EQ(port.TakeLastError(), CL_OK);
    EXPECT_EQ(port.PeekLastError(), CL_OK);
}

// The optional operations answer CL_ERR_UNSUPPORTED by return value only: the stored code stays
// CL_OK, and a code already stored (CL_ERR_BREAK) is not overwritten by them.
TEST(ComPortTest, OptionalOperationsAreUnsupportedAndStoreNothing) {
    ComPort port;
    EXPECT_EQ(port.OptionalB(), CL_ERR_UNSUPPORTED);
    EXPECT_EQ(port.OptionalA(), CL_ERR_UNSUPPORTED);
    EXPECT_EQ(port.PeekLastError(), CL_OK);
    port.m_nLastError = CL_ERR_BREAK;
    EXPECT_EQ(port.OptionalB(), CL_ERR_UNSUPPORTED);
    EXPECT_EQ(port.PeekLastError(), CL_ERR_BREAK);
}

// Entries set before a port exists are not lowered by a port that never raised a count, whether it
// keeps index 0 or is moved to index 1, whose count is 1.
TEST_F(OpenCountTest, PortThatRaisedNothingLeavesTheTableAlone) {
    g_portOpenCount[0] = 0;
    g_portOpenCount[1] = 1;
    { ComPort port; }
    EXPECT_EQ(g_portOpenCount[0], 0);
    {
        ComPort port;
        port.m_nPortIndex = 1; // another object holds index 1
    }
    EXPECT_EQ(g_portOpenCount[1], 1);
}

// A port raises at most one count; the second RaiseOpenCount returns false and the entry stays 1.
// Moving the index to 8 afterwards does not move the count: destruction lowers entry 7 and leaves
// entry 8 at 0.
TEST_F(OpenCountTest, DestructionLowersTheEntryThePortRaised) {
    g_portOpenCount[7] = 0;
    g_portOpenCount[8] = 0;
    {
        CountingPort port;
        port.m_nPortIndex = 7;
        EXPECT_TRUE(port.RaiseOpenCount());
        EXPECT_FALSE(port.RaiseOpenCount()); // one count per object
        EXPECT_EQ(g_portOpenCount[7], 1);
        port.m_nPortIndex = 8;
    }
    EXPECT_EQ(g_portOpenCount[7], 0);
    EXPECT_EQ(g_portOpenCount[8], 0);
}

// The entry is zeroed behind the port's back after it raised it; destruction must leave it at 0
// rather than decrement it, which on a uint16_t entry would give 65535.
TEST_F(OpenCountTest, EntryLoweredByOthersIsNotTakenBelowZero) {
    {
        CountingPort port;
        port.m_nPortIndex = 9;
        ASSERT_TRUE(port.RaiseOpenCount());
        g_portOpenCount[9] = 0;
    }
    EXPECT_EQ(g_portOpenCount[9], 0);
}

// Negative, one past the end and far beyond: each is refused by RaiseOpenCount and never reported
// as held, so no entry outside the table is touched.
TEST_F(OpenCountTest, IndexOutsideTheTableIsNeverCounted) {
    for (int index : {-1, COMLINK_MAX_PORTS, 100000}) {
        CountingPort port;
        port.m_nPortIndex = index;
        EXPECT_FALSE(port.RaiseOpenCount());
        EXPECT_FALSE(port.HoldsOpenCount());
    }
}

// A library user's port class: its Open claims the index straight in g_portOpenCount, as the
// table's contract allows, and refuses a claimed index with CL_ERR_IN_USE.
class DirectCountPort : public ComPort {
public:
    // The index is fixed at construction; Open ignores its argument and uses this index.
    explicit DirectCountPort(int nIndex) { m_nPortIndex = nIndex; }
    void Open(int) override {
        // A nonzero entry means another port holds the index: the refusal is stored as the last
        // error and the table is left as it is.
        if (g_portOpenCount[m_nPortIndex] != 0) {
            m_nLastError = CL_ERR_IN_USE;
            return;
        }
        ++g_portOpenCount[m_nPortIndex];
    }
};

// Each round opens a new port on index 12; a round only succeeds if the previous port's
// destruction took the count from 1 back to 0, although that count was raised directly in the
// table rather than through RaiseOpenCount.
TEST_F(OpenCountTest, CountRaisedDirectlyIsLoweredSoTheNextPortOpens) {
    g_portOpenCount[12] = 0;
    for (int round = 0; round < 3; ++round) {
        DirectCountPort port(12);
        port.Open(12);
        EXPECT_EQ(port.PeekLastError(), CL_OK) << "round " << round;
        EXPECT_EQ(g_portOpenCount[12], 1);
    }
    EXPECT_EQ(g_portOpenCount[12], 0);
}

// In every row the refused port is destroyed while the holder still lives and the count must stay
// 1; only the holder's destruction takes it to 0. This holds whether the refused port existed when
// the holder raised the count and whether its CL_ERR_IN_USE was taken first.
TEST_F(OpenCountTest, RefusedPortLeavesTheHoldersDirectCount) {
    const struct {
        const char* name;
        bool made_before_the_holder_opened;
        bool code_taken; // as PortLink::GetErrorFlags takes it
    } cases[] = {
        {"made after the holder opened", false, false},
        {"made before the holder opened", true, false},
        {"refusal taken by the caller", true, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        g_portOpenCount[13] = 0;
        {
            DirectCountPort holder(13);
            // The port is made up front in every row and dropped again when the row wants it made
            // after the holder's Open.
            auto refused = std::make_unique<DirectCountPort>(13);
            if (!row.made_before_the_holder_opened)
                refused = nullptr;
            holder.Open(13);
            if (!refused)
                refused = std::make_unique<DirectCountPort>(13);
            refused->Open(13);
            EXPECT_EQ(refused->PeekLastError(), CL_ERR_IN_USE);
            if (row.code_taken)
                refused->TakeLastError();
            refused = nullptr;
            EXPECT_EQ(g_portOpenCount[13], 1);
        }
        EXPECT_EQ(g_portOpenCount[13], 0);
    }
}

// The idle port existed while the holder raised the count, so the count outlives the holder and is
// lowered only when the idle port, the last port alive that could have raised it, is destroyed.
TEST_F(OpenCountTest, PortsThatMayHaveRaisedTheCountLeaveItToTheLastOfThem) {
    g_portOpenCount[14] = 0;
    auto idle = std::make_unique<DirectCountPort>(14); // never opened
    {
        DirectCountPort holder(14);
        holder.Open(14);
    }
    // Either could have raised it while both lived; the one left lowers it.
    EXPECT_EQ(g_portOpenCount[14], 1);
    idle = nullptr;
    EXPECT_EQ(g_portOpenCount[14], 0);
}

// A count raised through RaiseOpenCount by a port still alive is left at 1 by direct-count ports,
// both by one destroyed before the raise and by one alive during it.
TEST_F(OpenCountTest, DirectPortLeavesACountRaisedThroughTheHelper) {
    g_portOpenCount[15] = 0;
    CountingPort holder;
    holder.m_nPortIndex = 15;
    { DirectCountPort idle(15); }
    {
        DirectCountPort idle(15);
        ASSERT_TRUE(holder.RaiseOpenCount());
    }
    EXPECT_EQ(g_portOpenCount[15], 1);
}

// Every byte of a 64-byte block reads zero; a zero-size request still returns a non-null block,
// and FreeBlock accepts that block and a null pointer.
TEST(AllocZeroedTest, BlocksAreZeroFilled) {
    auto* block = static_cast<unsigned char*>(AllocZeroed(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(block[i], 0) << i;
    FreeBlock(block);
    void* empty = AllocZeroed(0);
    EXPECT_NE(empty, nullptr);
    FreeBlock(empty);
    FreeBlock(nullptr);
}

// One operation of the abstract port: call invokes it on a plain ComPort, and line is the number
// the fatal message must carry for that operation.
struct UnimplementedCase {
    const char* name;
    std::function<void(ComPort&)> call;
    int line;
};

// Lets test output show the case's name instead of its raw bytes.
void PrintTo(const UnimplementedCase& c, std::ostream* os) {
    *os << c.name;
}

class UnimplementedTest : public ::testing::TestWithParam<UnimplementedCase> {};

// The console stands in for the message box: caption and text go to standard error, and with
// standard input not a terminal nothing waits.
TEST_P(UnimplementedTest, ShowsTheLibraryErrorAndExitsWithCodeOne) {
    const UnimplementedCase& c = GetParam();
    // This text is matched as a regular expression against standard error, so its backslashes are
    // escaped once for the C++ literal and again for the pattern.
    std::string expected = "Library Error\nPure Virtual function called @\\.\\.\\\\CPP_ALL\\\\"
                           "COMLINK," +
                           std::to_string(c.line) + "\nUnable to continue execution";
    // The block runs in a child process that must exit with code 1. Standard input is switched to
    // the null device so nothing waits on it; if that fails the child exits with 3, which fails
    // the test instead of hanging it.
    EXPECT_EXIT(
        {
            if (std::freopen("/dev/null", "r", stdin) == nullptr)
                std::_Exit(3);
            ComPort port;
            c.call(port);
        },
        ::testing::ExitedWithCode(1), expected);
}

// Namespace-scope outputs for the getter operations, so the case lambdas can pass pointers without
// capturing anything; their contents are never checked.
QueueStatus g_status;
LineStatusBlock g_block;
int g_int;
std::int32_t g_long;
char g_char;
char g_buffer[4];

// The last argument names each instance after its operation, so a failing case reads as, for
// example, Operations/UnimplementedTest.ShowsTheLibraryErrorAndExitsWithCodeOne/Close.
INSTANTIATE_TEST_SUITE_P(
    Operations, UnimplementedTest,
    ::testing::Values(
        UnimplementedCase{"Idle", [](ComPort& p) { p.Idle(); }, 241},
        UnimplementedCase{"PollStatus", [](ComPort& p) { p.PollStatus(); }, 243},
        UnimplementedCase{"Open", [](ComPort& p) { p.Open(0); }, 245},
        UnimplementedCase{"OpenDevice", [](ComPort& p) { p.OpenDevice(); }, 247},
        UnimplementedCase{"Close", [](ComPort& p) { p.Close(); }, 249},
        UnimplementedCase{"GetQueueStatus", [](ComPort& p) { p.GetQueueStatus(&g_status, 7); },
                          251},
        UnimplementedCase{"SetQueueSizes", [](ComPort& p) { p.SetQueueSizes(1, 2, 3); }, 255},
        UnimplementedCase{"SetHandshake", [](ComPort& p) { p.SetHandshake(0, 0); }, 257},
        UnimplementedCase{"GetHandshake", [](ComPort& p) { p.GetHandshake(&g_int, &g_int); }, 259},
        UnimplementedCase{"SetBreak", [](ComPort& p) { p.SetBreak(1); }, 261},
        UnimplementedCase{"LineState", [](ComPort& p) { p.LineState(LINE_DTR, -1); }, 263},
        UnimplementedCase{"SetLineSettings", [](ComPort& p) { p.SetLineSettings(9600, 'N', 8, 1); },
                          265},
        UnimplementedCase{"GetLineSettings",
                          [](ComPort& p) { p.GetLineSettings(&g_long, &g_char, &g_int, &g_int); },
                          267},
        UnimplementedCase{"GetLineStatus", [](ComPort& p) { p.GetLineStatus(&g_block); }, 269},
        UnimplementedCase{"PutChar", [](ComPort& p) { p.PutChar('A'); }, 271},
        UnimplementedCase{"PutString", [](ComPort& p) { p.PutString("A"); }, 273},
        UnimplementedCase{"Write", [](ComPort& p) { p.Write("A", 1); }, 275},
        UnimplementedCase{"PutPriorityChar", [](ComPort& p) { p.PutPriorityChar('A'); }, 277},
        UnimplementedCase{"GetChar", [](ComPort& p) { p.GetChar(); }, 279},
        UnimplementedCase{"Read", [](ComPort& p) { p.Read(g_buffer, 1); }, 281},
        UnimplementedCase{"Purge", [](ComPort& p) { p.Purge(0, 0); }, 283},
        UnimplementedCase{"Report", [](ComPort& p) { p.Report([](const char*) {}); }, 285}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace comlink_test

namespace comlink_test {
namespace {

// Ports made, counted and destroyed on several threads at once (zelt-read reads each port on a
// thread of its own) keep the list of live ports and the table whole.
TEST_F(OpenCountTest, PortsOnSeveralThreadsKeepTheTableWhole) {
    // Four threads each build, raise and destroy 20000 ports on an index of their own (20 to 23),
    // so no entry is shared but ports live and die concurrently; every entry must end at 0.
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    for (int index = 20; index < 20 + kThreads; ++index)
        g_portOpenCount[index] = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int round = 0; round < kRounds; ++round) {
                CountingPort port;
                port.m_nPortIndex = 20 + t;
                port.RaiseOpenCount();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int index = 20; index < 20 + kThreads; ++index)
        EXPECT_EQ(g_portOpenCount[index], 0) << index;
    // A fresh port can still raise index 20 afterwards, so the concurrent destructions left the
    // table usable.
    CountingPort last;
    last.m_nPortIndex = 20;
    EXPECT_TRUE(last.RaiseOpenCount());
}

} // namespace
} // namespace comlink_test
