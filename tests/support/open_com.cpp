// CreateFileA on COM device names.
#include "tests/support/open_com.h"

namespace test_support {

// The escaped literal yields two leading backslashes: 12 gives \\.\COM12.
std::string com_device_name(int com_number) {
    return "\\\\.\\COM" + std::to_string(com_number);
}

// Share mode 0 asks for exclusive access; OPEN_EXISTING fails when no such port exists.
HANDLE open_com(int com_number) {
    return CreateFileA(com_device_name(com_number).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
}

} // namespace test_support
