// The process-wide system roots.
#include "platform/port_info/system_roots.h"

#include <utility>

namespace platform::comm {
namespace {

SystemRoots& current_roots() {
    // Built on first call with the real default paths; both functions below share this one object,
    // so a held reference sees later replacements.
    static SystemRoots s_roots;
    return s_roots;
}

} // namespace

const SystemRoots& system_roots() {
    return current_roots();
}

SystemRoots set_system_roots(SystemRoots roots) {
    return std::exchange(current_roots(), std::move(roots));
}

} // namespace platform::comm
