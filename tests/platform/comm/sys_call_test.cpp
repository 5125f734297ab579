// The system-call wrapper's retry of interrupted calls.
#include "platform/comm/sys_call.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The lambda sets EINTR on calls 1 and 2 and returns 7 on call 3, so the result should carry 7
// after exactly 3 calls.
TEST(SysCallRetry, AnInterruptedCallIsRetriedUntilItCompletes) {
    int calls = 0;
    platform::sys::Result result = platform::sys::retry_interrupted("test", [&] {
        if (++calls < 3) {
            errno = EINTR;
            return -1L;
        }
        return 7L;
    });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.value, 7);
    EXPECT_EQ(calls, 3);
}

// The lambda is interrupted every time, so the wrapper should give up after its first try plus
// k_interrupt_retries more.
TEST(SysCallRetry, InterruptionsThatKeepComingEndAsAFailure) {
    int calls = 0;
    platform::sys::Result result = platform::sys::retry_interrupted("test", [&] {
        ++calls;
        errno = EINTR;
        return -1L;
    });
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, EINTR);
    // The call name given to the wrapper is kept in the result.
    EXPECT_STREQ(result.call, "test");
    EXPECT_EQ(calls, platform::sys::k_interrupt_retries + 1);
}

// An error other than EINTR should come back after a single attempt.
TEST(SysCallRetry, OtherFailuresAreNotRetried) {
    int calls = 0;
    platform::sys::Result result = platform::sys::retry_interrupted("test", [&] {
        ++calls;
        errno = EIO;
        return -1L;
    });
    EXPECT_EQ(result.error, EIO);
    EXPECT_EQ(calls, 1);
}

} // namespace
