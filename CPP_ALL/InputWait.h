// InputWait: what a port offers so that a link's timed waits block once in the kernel for the
// time they have left, instead of calling Idle about every millisecond.
#pragma once

#include <cstdint>

// A port class that derives from ComPort and from InputWait, and answers TRUE to
// CanWaitInput, gets blocking waits: PortLink's ReadChar, Read and WriteChar's pause call
// WaitInput with the time left in place of Idle. A port that does not derive from it, or
// answers FALSE, sees Idle between two polls as before.
class InputWait {
public:
    // Whether a wait may call WaitInput in place of Idle. A port answers false when its Idle
    // does more than pause (a hook of a derived class that pumps a user interface or aborts a
    // wait), so that the hook is still called about every millisecond.
    virtual bool CanWaitInput() = 0;
    // Pauses until input arrives that no earlier pause reported, or dwMilliseconds have passed
    // on the clock behind GetTickCount; it may end sooner (input, a failure), and the wait
    // checks its deadline after it. The result is read as Idle's: 0 or more lets the wait go
    // on, a negative value ends it.
    virtual int WaitInput(std::uint32_t dwMilliseconds) = 0;

protected:
    InputWait() = default;
    InputWait(const InputWait&) = default;
    InputWait& operator=(const InputWait&) = default;
    ~InputWait() = default;
};
