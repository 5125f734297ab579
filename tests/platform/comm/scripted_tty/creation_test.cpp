// A comm device opens only with OPEN_EXISTING (3): any other creation of CreateFileA (create new
// 1, create always 2, open always 4, truncate existing 5) is refused before the device is
// looked at.
#include "tests/platform/comm/scripted_tty/scripted_com7_fixture.h"

#include <gmock/gmock.h>

namespace scripted {
namespace {

using Creation = ScriptedPortTest;

TEST_F(Creation, OnlyOpenExistingReachesTheDevice) {
    const struct {
        const char* name;
        DWORD creation;
    } cases[] = {{"create new", 1},
                 {"create always", 2},
                 {"open always", 4},
                 {"truncate existing", 5},
                 {"none", 0}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        for (const std::string& name : {std::string("\\\\.\\COM7"), m_tty.path()}) {
            HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        row.creation, 0, nullptr);
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << name;
            EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER}) << name;
        }
        EXPECT_THAT(m_tty.log(), testing::ElementsAre());
    }
    HANDLE handle = CreateFileA("\\\\.\\COM7", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
}

} // namespace
} // namespace scripted
