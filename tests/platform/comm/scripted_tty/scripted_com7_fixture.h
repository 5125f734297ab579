// A fixture with a scripted serial device mapped as COM7 (an entry of a private COM folder that
// links to a device path nothing on disk has), over a fake system tree, so that the open's
// diagnostic and holder scan see a known world. Open reports are kept, not printed.
#pragma once

#include "tests/support/fake_system.h"
#include "platform/win32/windows.h"
#include "tests/support/ports_folder.h"
#include "tests/platform/comm/scripted_tty/scripted_tty.h"

#include <gtest/gtest.h>

#include <string>

namespace scripted {

class ScriptedPortTest : public ::testing::Test {
protected:
    static constexpr int k_com = 7;
    static constexpr const char* k_device = "/dev/ttyS-scripted";

    ScriptedPortTest();
    ~ScriptedPortTest() override;

    // CreateFileA on "\\.\COM7".
    HANDLE open_port();
    // open_port(), expected to succeed, with the log of the open cleared.
    HANDLE open_clean();

    test_support::FakeSystem m_fake;
    test_support::ScopedSystemRoots m_roots{m_fake.roots()};
    test_support::PortsFolder m_folder;
    ScriptedTty m_tty{m_folder.entry(k_com)};
};

} // namespace scripted
