// MessageBoxA and GetFocus: routed to an installed hook, else to the console.
#include "platform/win32/windows.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The last arguments the hook received, plus how many times it ran; type starts nonzero so an
// unset field cannot match MB_OK, which is 0.
struct RecordedBox {
    HWND owner = nullptr;
    std::string text;
    std::string caption;
    UINT type = 0xFFFF;
    int calls = 0;
};

// Shared between recording_box and the tests; TearDown resets it so each test starts with zero
// calls.
RecordedBox s_recorded;

// Stores each argument and answers IDCANCEL, which differs from the console's IDOK, so a returned
// IDCANCEL shows that the hook's answer came back.
int recording_box(HWND owner, const char* text, const char* caption, UINT type) {
    s_recorded.owner = owner;
    s_recorded.text = text;
    s_recorded.caption = caption;
    s_recorded.type = type;
    ++s_recorded.calls;
    return IDCANCEL;
}

// A fixed non-null handle that the test compares GetFocus against.
HWND fake_focus() {
    return reinterpret_cast<HWND>(0x1234);
}

// Points standard input at /dev/null for the life of the scope, so the console never waits.
class NoTerminalInput {
public:
    // Keeps a duplicate of the current standard input so the destructor can put it back.
    NoTerminalInput() : m_saved(dup(STDIN_FILENO)) {
        int null_fd = open("/dev/null", O_RDONLY);
        // Descriptor 0 now refers to /dev/null on its own, so the extra descriptor can be closed
        // at once.
        dup2(null_fd, STDIN_FILENO);
        close(null_fd);
    }
    ~NoTerminalInput() {
        dup2(m_saved, STDIN_FILENO);
        close(m_saved);
    }

private:
    int m_saved;
};

// Removes both hooks and clears the record after every test, so a hook never carries over into the
// next test.
class MessageBoxTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::install_message_box_hook(nullptr);
        platform::install_focus_hook(nullptr);
        s_recorded = RecordedBox{};
    }
};

TEST_F(MessageBoxTest, HookReceivesEveryArgumentAndItsAnswerIsReturned) {
    platform::install_message_box_hook(recording_box);
    HWND owner = reinterpret_cast<HWND>(0x42);
    EXPECT_EQ(MessageBoxA(owner, "text", "caption", MB_OK | MB_ICONHAND), IDCANCEL);
    EXPECT_EQ(s_recorded.calls, 1);
    EXPECT_EQ(s_recorded.owner, owner);
    EXPECT_EQ(s_recorded.text, "text");
    EXPECT_EQ(s_recorded.caption, "caption");
    EXPECT_EQ(s_recorded.type, MB_OK | MB_ICONHAND);
}

TEST_F(MessageBoxTest, WithoutHookTheConsoleShowsCaptionThenText) {
    // Installing then removing shows that nullptr takes a hook away, not merely that none was set.
    platform::install_message_box_hook(recording_box);
    platform::install_message_box_hook(nullptr);
    // Set up before capturing, so any read the console makes from standard input ends at once.
    NoTerminalInput no_terminal;
    ::testing::internal::CaptureStderr();
    int answer = MessageBoxA(nullptr, "line one\nline two", "Library Error", MB_OK);
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(shown, "Library Error\nline one\nline two\n");
    // Zero calls shows that the removed hook was not reached.
    EXPECT_EQ(s_recorded.calls, 0);
}

TEST_F(MessageBoxTest, FocusComesFromTheHookOrIsNone) {
    EXPECT_EQ(GetFocus(), nullptr);
    platform::install_focus_hook(fake_focus);
    EXPECT_EQ(GetFocus(), fake_focus());
    platform::install_focus_hook(nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
}

} // namespace
