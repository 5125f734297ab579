// The private COM folder for device paths.
#include "tools/zelt-read/private_port_map.h"

#include "platform/port_info/printable.h"

#include "platform/com_map/com_map.h"
#include "platform/port_info/open_diagnostic.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace zelt_read {
namespace {

// Tries XDG_RUNTIME_DIR, then TMPDIR, then /tmp; a variable that is set but empty is passed over.
std::filesystem::path temporary_base() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "/tmp";
}

} // namespace

// Every target is resolved before anything is created, so a failed lookup throws with nothing left
// on disk. m_targets[i] belongs to ports[i] and to entry com(i + 1).
PrivatePortMap::PrivatePortMap(const std::vector<PortChoice>& ports) : m_ports(ports) {
    // Each --com port keeps the device its own COM map names, looked up before the map changes.
    const platform::comm::ComMap map(platform::comm::MapEnvironment::from_process(),
                                     platform::comm::system_roots());
    for (const PortChoice& port : ports) {
        if (!port.device.empty()) {
            // A relative symlink target would be read relative to the private folder, not the
            // working directory, so device paths are made absolute.
            m_targets.push_back(std::filesystem::absolute(port.device).lexically_normal());
            continue;
        }
        platform::comm::Resolution found = map.resolve(port.com_number);
        if (found.path.empty())
            throw std::runtime_error(platform::comm::printable(port.label) + ": " + found.problem);
        m_targets.push_back(found.path);
    }

    std::string pattern = (temporary_base() / "zelt-read-ports-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates the folder with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the device map in " +
                                 temporary_base().string() + ": " + std::strerror(errno));
    m_folder = pattern;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        // The destructor does not run when the constructor throws, so the folder is removed here
        // before throwing.
        if (::symlink(m_targets[i].c_str(), entry(i).c_str()) != 0) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
            throw std::runtime_error("cannot map " + platform::comm::printable(m_ports[i].label) +
                                     " in " + platform::comm::printable(m_folder.string()) + ": " +
                                     reason);
        }
    }

    // The old value is saved before COMLINK_PORTS is overwritten, so that the destructor can
    // restore it or unset the variable if there was none. COMLINK_PORTS is set only once every
    // entry exists.
    if (const char* previous = std::getenv("COMLINK_PORTS"))
        m_previous_ports = previous;
    ::setenv("COMLINK_PORTS", m_folder.c_str(), 1);
}

PrivatePortMap::~PrivatePortMap() {
    if (m_previous_ports)
        ::setenv("COMLINK_PORTS", m_previous_ports->c_str(), 1);
    else
        ::unsetenv("COMLINK_PORTS");
    std::error_code ignored;
    // remove_all deletes the links themselves, not the devices they point to. Errors are ignored,
    // since a destructor cannot report them.
    std::filesystem::remove_all(m_folder, ignored);
}

std::filesystem::path PrivatePortMap::entry(std::size_t index) const {
    // Index 0 gives "com1", matching com_number.
    return m_folder / ("com" + std::to_string(com_number(index)));
}

// Builds the prefix that open_failure_line writes for this private entry with an empty reason. A
// line that starts with it is rewritten with the port as the user named it; any other line is
// returned unchanged.
std::string PrivatePortMap::user_line(std::size_t index, const std::string& line) const {
    // The line starts with the private COM name and entry; the reason follows them.
    const platform::comm::OpenSubject subject{com_number(index), entry(index).string(), true};
    const std::string prefix = platform::comm::open_failure_line(subject, "");
    if (line.compare(0, prefix.size(), prefix) != 0)
        return line;
    const std::string reason = line.substr(prefix.size());
    const PortChoice& port = m_ports[index];
    if (!port.device.empty())
        return platform::comm::printable(port.label) + ": " + reason;
    // A --com port also shows the device its COM map resolved to, for example "label (/dev/x):
    // reason".
    return port.label + " (" + platform::comm::printable(m_targets[index]) + "): " + reason;
}

} // namespace zelt_read
