// The chip's FunctionFS function: descriptors, the control endpoint's requests, the bulk data
// and the interrupt endpoint's status packets, each served by a thread of its own.
#include "tests/drivers/guest/chip_device.h"

#include "tests/drivers/guest/lab_guest.h"
#include "tests/drivers/lab_protocol.h"
#include "sim/probe_model.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <pthread.h>
#include <sys/mount.h>
#include <unistd.h>

namespace lab {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The instance name serves twice: as the gadget function "ffs.chip" and as the source for the
// functionfs mount at k_mount.
constexpr const char* k_instance = "chip";
constexpr const char* k_mount = "/tmp/ffs-chip";

struct ChipIdentity {
    GadgetIdentity gadget;
    // Compared against the last component of a tty's device driver symlink in tty().
    std::string driver; // the usb-serial driver's name in sysfs
};

// Gives the gadget identity and the driver expected to bind for each chip. A value outside the
// switch yields an empty identity whose driver name is empty.
ChipIdentity identity_of(Chip chip) {
    switch (chip) {
    case Chip::ch341:
        return {{0x1a86, 0x7523, 0x0264, "lab ch341"}, "ch341-uart"};
    case Chip::cp210x:
        return {{0x10c4, 0xea60, 0x0100, "lab cp2102"}, "cp210x"};
    case Chip::pl2303:
        // bcdDevice 3.00 on a USB 2.0 device: the driver takes it for its "TA" type.
        return {{0x067b, 0x2303, 0x0300, "lab pl2303"}, "pl2303"};
    case Chip::acm:
        // An ID cdc_acm binds without a union descriptor.
        return {{0x0870, 0x0001, 0x0100, "lab acm"}, "cdc_acm"};
    }
    return {};
}

// Appends the low 16 bits in little-endian order, as USB descriptors require. For example, 0x1234
// becomes 0x34 then 0x12.
void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}

// Low half first, so the whole 32-bit value is stored little-endian, as the FunctionFS headers
// expect.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Bulk in (ep1), bulk out (ep2) and, for chips with a status packet, interrupt in (ep3); full-
// and high-speed sets. The vendor chips have them on one vendor-class interface. The ACM device
// has a data interface (the bulk pair) and a communications interface (the interrupt endpoint)
// without CDC functional descriptors, which FunctionFS does not take: the driver binds it by
// an ID it quirks as having no union descriptor, takes interface 1 as data and 0 as control and
// swaps them when the classes say so.
std::vector<std::uint8_t> descriptors(Chip chip, bool interrupt) {
    // The descriptor count for one speed: the interfaces plus the endpoints. ACM with an interrupt
    // endpoint gives 2 + 3 = 5; a vendor chip without one gives 1 + 2 = 3.
    const bool acm = chip == Chip::acm;
    const unsigned endpoints = interrupt ? 3 : 2;
    const unsigned count = (acm ? 2 : 1) + endpoints;
    auto speed_set = [&](std::vector<std::uint8_t>& out, unsigned bulk_size, unsigned interval) {
        // Writes a 9-byte interface descriptor with alternate setting 0 and no string.
        auto interface = [&out](unsigned number, unsigned endpoints_here, unsigned interface_class,
                                unsigned subclass, unsigned protocol) {
            out.insert(out.end(),
                       {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, static_cast<std::uint8_t>(number),
                        0, static_cast<std::uint8_t>(endpoints_here),
                        static_cast<std::uint8_t>(interface_class),
                        static_cast<std::uint8_t>(subclass), static_cast<std::uint8_t>(protocol),
                        0});
        };
        // Writes a 7-byte endpoint descriptor. The maximum packet size is little-endian and is
        // followed by the polling interval.
        auto endpoint = [&out](unsigned address, unsigned attributes, unsigned size,
                               unsigned every) {
            out.insert(out.end(),
                       {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, static_cast<std::uint8_t>(address),
                        static_cast<std::uint8_t>(attributes)});
            put16(out, size);
            out.push_back(static_cast<std::uint8_t>(every));
        };
        if (acm)
            interface(0, 2, USB_CLASS_CDC_DATA, 0, 0);
        else
            interface(0, endpoints, USB_CLASS_VENDOR_SPEC, 0, 0);
        endpoint(USB_DIR_IN | 1, USB_ENDPOINT_XFER_BULK, bulk_size, 0);
        endpoint(USB_DIR_OUT | 2, USB_ENDPOINT_XFER_BULK, bulk_size, 0);
        // The communications interface comes after the bulk pair, so the interrupt endpoint
        // written next falls under it.
        if (acm)
            interface(1, 1, USB_CLASS_COMM, 2 /* abstract control model */, 1 /* V.25ter */);
        if (interrupt)
            endpoint(USB_DIR_IN | 3, USB_ENDPOINT_XFER_INT, 16, interval);
    };
    std::vector<std::uint8_t> body;
    // Full speed uses 64-byte bulk packets and interval 1; high speed uses 512-byte packets and
    // interval 4. These sets must stay in this order to match the flag bits.
    speed_set(body, 64, 1);
    speed_set(body, 512, 4);
    std::vector<std::uint8_t> out;
    // The header is five 32-bit words, hence the 20 added to the body length: magic, total length,
    // flags, full-speed count and high-speed count. The same count is used for both speeds because
    // both sets are built alike.
    put32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    put32(out, static_cast<std::uint32_t>(20 + body.size()));
    put32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_ALL_CTRL_RECIP);
    put32(out, count);
    put32(out, count);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The header alone: magic, a length of 16, zero strings and zero languages.
std::vector<std::uint8_t> no_strings() {
    std::vector<std::uint8_t> out;
    put32(out, FUNCTIONFS_STRINGS_MAGIC);
    put32(out, 16);
    put32(out, 0);
    put32(out, 0);
    return out;
}

// Threads blocked in an endpoint's read or write are woken by this signal, whose handler does
// nothing; without SA_RESTART the call ends with EINTR.
constexpr int k_wake_signal = SIGUSR1;

// The static initializer runs once, even if start is called again. sa_flags is left at zero, so
// there is no SA_RESTART and blocked endpoint calls return with EINTR.
void install_wake_handler() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        sigaction(k_wake_signal, &action, nullptr);
        return true;
    }();
    (void)installed;
}

// Loops over partial writes until every byte is written. Any error returns false once stop is set;
// before that, only EINTR is retried and any other error returns false.
bool write_all(int fd, const std::uint8_t* data, std::size_t size, const std::atomic<bool>& stop) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (stop)
                return false;
            if (errno == EINTR)
                continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// True only for 8N1 at a rate within 2% of kProbeBaud; the integer test keeps difference * 100 at
// or under twice kProbeBaud.
bool runs_probe_format(const ChipRecord& record) {
    unsigned difference = record.rate > sim::kProbeBaud ? record.rate - sim::kProbeBaud
                                                        : sim::kProbeBaud - record.rate;
    return difference * 100 <= sim::kProbeBaud * 2 && record.data_bits == 8 &&
           record.parity == 'N' && record.stop_bits == 1;
}

} // namespace

// Returns at once for a thread that was never started, so it is safe to call for the optional
// status thread.
void ServingThread::stop() {
    if (!m_thread.joinable())
        return;
    // Signalled again until it ends, in case it was between two calls the first time.
    while (!m_done) {
        pthread_kill(m_thread.native_handle(), k_wake_signal);
        std::this_thread::sleep_for(5ms);
    }
    m_thread.join();
}

ChipDevice::ChipDevice(Chip chip) : m_chip(chip), m_model(chip) {}

// Unbinding first stops the host's traffic. Setting m_stop and notifying then wakes the status
// thread, before the threads are signalled off and their descriptors closed. The mount is removed
// only after every endpoint file is closed.
ChipDevice::~ChipDevice() {
    if (m_gadget)
        m_gadget->unbind();
    m_stop = true;
    m_changed.notify_all();
    m_data_thread.stop();
    m_status_thread.stop();
    m_control_thread.stop();
    for (int fd : {m_bulk_in, m_bulk_out, m_interrupt_in, m_control}) {
        if (fd >= 0)
            close(fd);
    }
    if (!m_mount.empty())
        umount(m_mount.c_str());
    m_gadget.reset();
}

// Returns an empty string on success, or the first failure as a message. FunctionFS creates ep1 to
// ep3 only after ep0 has taken the descriptors and strings, so the order is fixed. The serving
// threads start before bind so that requests made during enumeration are answered.
std::string ChipDevice::start() {
    install_wake_handler();
    ChipIdentity identity = identity_of(m_chip);
    m_gadget = std::make_unique<UsbGadget>(identity.gadget);
    if (!m_gadget->error().empty())
        return m_gadget->error();
    if (!m_gadget->add_function(std::string("ffs.") + k_instance))
        return m_gadget->error();
    std::error_code ignored;
    // Errors are ignored here; a missing directory shows up as the mount failing.
    fs::create_directories(k_mount, ignored);
    if (mount(k_instance, k_mount, "functionfs", 0, nullptr) != 0)
        return std::string("mount functionfs: ") + std::strerror(errno);
    m_mount = k_mount;
    m_control = open((m_mount + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
    if (m_control < 0)
        return std::string("open ep0: ") + std::strerror(errno);
    std::vector<std::uint8_t> described = descriptors(m_chip, m_model.has_status_endpoint());
    std::vector<std::uint8_t> strings = no_strings();
    if (write(m_control, described.data(), described.size()) < 0)
        return std::string("FunctionFS refused the descriptors: ") + std::strerror(errno);
    if (write(m_control, strings.data(), strings.size()) < 0)
        return std::string("FunctionFS refused the strings: ") + std::strerror(errno);
    m_bulk_in = open((m_mount + "/ep1").c_str(), O_RDWR | O_CLOEXEC);
    m_bulk_out = open((m_mount + "/ep2").c_str(), O_RDWR | O_CLOEXEC);
    if (m_model.has_status_endpoint())
        m_interrupt_in = open((m_mount + "/ep3").c_str(), O_RDWR | O_CLOEXEC);
    if (m_bulk_in < 0 || m_bulk_out < 0 || (m_model.has_status_endpoint() && m_interrupt_in < 0))
        return std::string("cannot open the endpoints: ") + std::strerror(errno);

    m_control_thread.start([this] { serve_control(); });
    m_data_thread.start([this] { serve_data(); });
    if (m_model.has_status_endpoint())
        m_status_thread.start([this] { serve_status(); });
    if (!m_gadget->bind())
        return m_gadget->error();
    // Binding is not enough: start waits up to 60 s for the host driver to make a tty.
    if (!poll_until([this] { return !tty().empty(); }, 60s))
        return "the " + identity.driver + " driver made no tty for the chip";
    return {};
}

// Scans ttyACM or ttyUSB names for one whose device's driver symlink names this chip's driver and
// whose /dev node exists. The first match wins; with none, the result is empty.
std::string ChipDevice::tty() const {
    const std::string driver = identity_of(m_chip).driver;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(m_chip == Chip::acm ? "ttyACM" : "ttyUSB", 0) != 0)
            continue;
        std::error_code missing;
        fs::path bound = fs::read_symlink(entry.path() / "device" / "driver", missing);
        // An ACM tty's device is the control interface, bound to cdc_acm itself.
        if (!missing && bound.filename() == driver && fs::exists("/dev/" + name))
            return "/dev/" + name;
    }
    return {};
}

bool ChipDevice::unplug() {
    return m_gadget && m_gadget->unbind();
}

bool ChipDevice::replug() {
    return m_gadget && m_gadget->bind();
}

// Reads under the lock because the control thread changes the model in handle_setup.
ChipRecord ChipDevice::record() const {
    std::lock_guard lock(m_mutex);
    return m_model.record();
}

// Short reads and EINTR loop back at once; other errors pause 5 ms so a broken ep0 does not spin.
// Only setup events reach handle_setup.
void ChipDevice::serve_control() {
    while (!m_stop) {
        usb_functionfs_event event{};
        ssize_t got = read(m_control, &event, sizeof event);
        if (got < static_cast<ssize_t>(sizeof event)) {
            if (!m_stop && got < 0 && errno != EINTR)
                std::this_thread::sleep_for(5ms);
            continue;
        }
        if (event.type != FUNCTIONFS_SETUP)
            continue;
        ControlRequest setup{event.u.setup.bRequestType, event.u.setup.bRequest,
                             event.u.setup.wValue, event.u.setup.wIndex, event.u.setup.wLength};
        handle_setup(setup);
    }
}

// IN requests are answered from the model, cut to wLength, or stalled when the model has no
// answer. OUT requests read their data stage before the model takes them. The model then marks a
// status packet due and wakes serve_status.
void ChipDevice::handle_setup(const ControlRequest& setup) {
    if (setup.type & USB_DIR_IN) {
        std::optional<std::vector<std::uint8_t>> reply;
        {
            std::lock_guard lock(m_mutex);
            reply = m_model.answer(setup);
        }
        if (!reply) {
            // A read in the data stage of an IN request stalls it.
            [[maybe_unused]] ssize_t stalled = read(m_control, nullptr, 0);
            return;
        }
        if (reply->size() > setup.length)
            reply->resize(setup.length);
        [[maybe_unused]] ssize_t sent = write(m_control, reply->data(), reply->size());
        return;
    }
    std::vector<std::uint8_t> data(setup.length);
    ssize_t got = read(m_control, data.data(), data.size());
    // A failed read becomes empty data rather than a negative size.
    data.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    {
        std::lock_guard lock(m_mutex);
        m_model.take(setup, data);
        m_status_due = true;
    }
    m_changed.notify_all();
}

// Each byte from the host gets a reply. Loopback echoes the bytes; otherwise the probe replies
// only while the line is set to its format, and input is dropped silently when it is not.
void ChipDevice::serve_data() {
    sim::ProbeSettings settings;
    settings.temperatures = {k_probe_celsius};
    settings.ascii_text = std::string(k_probe_ascii);
    sim::ProbeModel probe(settings);
    std::vector<std::uint8_t> buffer(4096);
    while (!m_stop) {
        ssize_t got = read(m_bulk_out, buffer.data(), buffer.size());
        if (got <= 0) {
            if (!m_stop && got < 0 && errno != EINTR)
                std::this_thread::sleep_for(5ms);
            continue;
        }
        std::string reply;
        if (m_mode == ChipMode::loopback) {
            reply.assign(reinterpret_cast<const char*>(buffer.data()),
                         static_cast<std::size_t>(got));
        } else if (runs_probe_format(record())) {
            for (ssize_t i = 0; i < got; ++i)
                reply += probe.reply_to(buffer[static_cast<std::size_t>(i)]);
        }
        if (!reply.empty())
            write_all(m_bulk_in, reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size(),
                      m_stop);
    }
}

// Holds the mutex except while writing, so changes made during a write set m_status_due again and
// cause one more packet. Several changes before a wake-up yield a single packet.
void ChipDevice::serve_status() {
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_changed.wait(lock, [this] { return m_stop || m_status_due; });
        if (m_stop)
            break;
        m_status_due = false;
        std::vector<std::uint8_t> packet = m_model.status_packet();
        lock.unlock();
        write_all(m_interrupt_in, packet.data(), packet.size(), m_stop);
        lock.lock();
    }
}

} // namespace lab
