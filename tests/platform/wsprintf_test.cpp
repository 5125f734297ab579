// wsprintfA and wnsprintfA: printf formatting that stays inside the buffer.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills every byte past the allowed size, so a changed byte there reveals a write beyond it.
constexpr char kGuard = '#';

// size is passed to wnsprintfA, expected is the resulting string, and stored is the return value,
// counted without the terminator; for OneShort, size 5 holds "<abc" plus its terminator and
// returns 4.
struct BoundedCase {
    const char* name;
    int size;
    const char* argument;
    const char* expected;
    int stored;
};

// Makes gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const BoundedCase& c, std::ostream* os) {
    *os << c.name;
}

class BoundedFormatTest : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(BoundedFormatTest, NeverWritesPastTheGivenSize) {
    const BoundedCase& c = GetParam();
    // Sixteen guard bytes past the given size catch an overrun.
    std::vector<char> memory(static_cast<std::size_t>(c.size) + 16, kGuard);
    EXPECT_EQ(wnsprintfA(memory.data(), c.size, "<%s>", c.argument), c.stored);
    EXPECT_STREQ(memory.data(), c.expected);
    // Checks only from index size on, since byte size-1 may legitimately hold the terminator.
    for (std::size_t i = static_cast<std::size_t>(c.size); i < memory.size(); ++i)
        ASSERT_EQ(memory[i], kGuard) << "byte " << i;
}

// LongIntoSmall keeps 7 characters in 8 bytes, "<a long", plus the terminator; with SizeOne only
// the terminator fits, so 0 is returned.
INSTANTIATE_TEST_SUITE_P(Cases, BoundedFormatTest,
                         ::testing::Values(BoundedCase{"Fits", 16, "abc", "<abc>", 5},
                                           BoundedCase{"ExactlyFits", 6, "abc", "<abc>", 5},
                                           BoundedCase{"OneShort", 5, "abc", "<abc", 4},
                                           BoundedCase{"LongIntoSmall", 8,
                                                       "a long text that never fits", "<a long", 7},
                                           BoundedCase{"SizeOne", 1, "abc", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A zero or negative size, or a null buffer, returns 0 and leaves every byte as it was.
TEST(WnsprintfTest, NoRoomMeansNothingWritten) {
    char buffer[4] = {kGuard, kGuard, kGuard, kGuard};
    EXPECT_EQ(wnsprintfA(buffer, 0, "%s", "abc"), 0);
    EXPECT_EQ(wnsprintfA(buffer, -3, "%s", "abc"), 0);
    EXPECT_EQ(wnsprintfA(nullptr, 4, "%s", "abc"), 0);
    EXPECT_EQ(std::memcmp(buffer, "####", 4), 0);
}

TEST(WsprintfTest, FormatsTheConversionsTheLibraryUses) {
    char buffer[1024];
    // 22 counts "COM5:" (5), "No Port" (7), " 4096" (5), " 2a" (3) and " T" (2).
    EXPECT_EQ(wsprintfA(buffer, "COM%d:%s %u %x %c", 5, "No Port", 4096u, 0x2Au, 'T'), 22);
    EXPECT_STREQ(buffer, "COM5:No Port 4096 2a T");
    wsprintfA(buffer, "\\\\.\\COM%d", 16);
    EXPECT_STREQ(buffer, "\\\\.\\COM16");
    wsprintfA(buffer, "%d", -838);
    EXPECT_STREQ(buffer, "-838");
}

// 1500 characters are cut to 1023 plus the terminator, 1024 bytes, so bytes from index 1024 on
// must keep the guard.
TEST(WsprintfTest, StopsAtTheWindowsLimitOf1024Bytes) {
    std::string long_text(1500, 'x');
    std::vector<char> memory(2048, kGuard);
    EXPECT_EQ(wsprintfA(memory.data(), "%s", long_text.c_str()), 1023);
    EXPECT_EQ(std::strlen(memory.data()), 1023u);
    for (std::size_t i = 1024; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], kGuard) << "byte " << i;
}

} // namespace
