// The kernel function's gadget and the thread on its gadget-side tty.
#include "tests/drivers/guest/kernel_function_gadget.h"

#include "tests/drivers/guest/lab_guest.h"
#include "tests/drivers/lab_protocol.h"
#include "sim/probe_model.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace lab {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The gadget-side tty that the bound function creates; start waits for it before opening it.
constexpr const char* k_gadget_tty = "/dev/ttyGS0";
// The ID f_serial's gadgets carry by convention, which the generic driver is told to take.
constexpr unsigned k_gser_vendor = 0x0525;
constexpr unsigned k_gser_product = 0xa4a6;
// Writing "vvvv pppp" here makes the generic usb-serial driver bind devices with that ID.
constexpr const char* k_generic_new_id = "/sys/bus/usb-serial/drivers/generic/new_id";

// True only when both the write and the close succeed, since buffered text may fail to reach the
// file only at close.
bool write_text(const char* path, const std::string& text) {
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    bool written = std::fputs(text.c_str(), file) >= 0;
    return std::fclose(file) == 0 && written;
}

} // namespace

// The thread is stopped and joined before its descriptor is closed, so serve never touches a
// closed or reused descriptor; the gadget goes last.
KernelFunctionGadget::~KernelFunctionGadget() {
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_gadget_tty >= 0)
        close(m_gadget_tty);
    m_gadget.reset();
}

// Returns an error text, empty on success. On failure the gadget and any thread already started
// stay in place, and the destructor tears them down.
std::string KernelFunctionGadget::start() {
    const bool acm = m_function == KernelFunction::acm;
    m_gadget = std::make_unique<UsbGadget>(
        acm ? GadgetIdentity{0x0525, 0xa4a7, 0x0100, "lab acm"}
            : GadgetIdentity{k_gser_vendor, k_gser_product, 0x0100, "lab gser"});
    if (!m_gadget->error().empty())
        return m_gadget->error();
    if (!m_gadget->add_function(acm ? "acm.lab" : "gser.lab") || !m_gadget->bind())
        return m_gadget->error();
    if (!poll_until([] { return fs::exists(k_gadget_tty); }, 30s))
        return std::string("no ") + k_gadget_tty + " from the gadget function";
    // The generic driver takes only the IDs it is given; a second write of the same ID is
    // refused, which a later gadget in the same boot does not mind.
    static bool told_generic = false;
    // The static flag is set only after a write succeeds, so a failed write is tried again by the
    // next gadget.
    if (!acm && !told_generic) {
        char id[32];
        std::snprintf(id, sizeof id, "%04x %04x", k_gser_vendor, k_gser_product);
        if (!write_text(k_generic_new_id, id))
            return std::string("cannot give the generic driver its ID: ") + std::strerror(errno);
        told_generic = true;
    }
    if (!open_gadget_tty())
        return std::string("open ") + k_gadget_tty + ": " + std::strerror(errno);
    m_thread = std::thread([this] { serve(); });
    // The serving thread is already running while this waits, so the host driver's requests and
    // any opening traffic reach an active reader.
    if (!poll_until([this] { return !tty().empty(); }, 60s))
        return acm ? "cdc_acm made no tty for the gadget"
                   : "the generic usb-serial driver made no tty for the gadget";
    return {};
}

// Closes any earlier descriptor, opens the tty nonblocking and puts it in raw mode, so bytes pass
// unchanged, without echo or line editing.
bool KernelFunctionGadget::open_gadget_tty() {
    if (m_gadget_tty >= 0)
        close(m_gadget_tty);
    m_gadget_tty = open(k_gadget_tty, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_gadget_tty < 0)
        return false;
    termios raw{};
    tcgetattr(m_gadget_tty, &raw);
    cfmakeraw(&raw);
    tcsetattr(m_gadget_tty, TCSANOW, &raw);
    return true;
}

// For the generic function, only ttyUSB ports whose device is bound to the driver named "generic"
// count, so other usb-serial ports are skipped; for ACM, the first ttyACM with a /dev node in
// directory order is taken.
std::string KernelFunctionGadget::tty() const {
    const bool acm = m_function == KernelFunction::acm;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(acm ? "ttyACM" : "ttyUSB", 0) != 0 || !fs::exists("/dev/" + name))
            continue;
        if (acm)
            return "/dev/" + name;
        std::error_code missing;
        fs::path bound = fs::read_symlink(entry.path() / "device" / "driver", missing);
        if (!missing && bound.filename() == "generic")
            return "/dev/" + name;
    }
    return {};
}

// A fresh probe model is built each time the thread starts. The 20 ms poll timeout bounds how long
// a stop request waits to be seen.
void KernelFunctionGadget::serve() {
    sim::ProbeSettings settings;
    settings.temperatures = {k_probe_celsius};
    settings.ascii_text = std::string(k_probe_ascii);
    sim::ProbeModel probe(settings);
    char buffer[4096];
    while (!m_stop) {
        pollfd readable{m_gadget_tty, POLLIN, 0};
        if (m_gadget_tty >= 0 && poll(&readable, 1, 20) == 0)
            continue;
        ssize_t got = m_gadget_tty >= 0 ? read(m_gadget_tty, buffer, sizeof buffer) : -1;
        if (got <= 0) {
            // An unplug hangs the gadget's tty up; it works again once opened anew.
            if (got == 0 || (errno != EAGAIN && errno != EINTR))
                open_gadget_tty();
            std::this_thread::sleep_for(5ms);
            continue;
        }
        std::string reply;
        if (m_mode == ChipMode::loopback) {
            reply.assign(buffer, static_cast<std::size_t>(got));
        } else {
            // Each received byte goes to the probe model in order, and its replies are joined into
            // one reply.
            for (ssize_t i = 0; i < got; ++i)
                reply += probe.reply_to(static_cast<unsigned char>(buffer[i]));
        }
        std::size_t sent = 0;
        // Nonblocking writes may take only part of the reply, so the loop retries every
        // millisecond. Whatever remains after 10 s, or once stop is set, is dropped.
        const auto give_up = std::chrono::steady_clock::now() + 10s;
        while (sent < reply.size() && !m_stop && std::chrono::steady_clock::now() < give_up) {
            ssize_t done = write(m_gadget_tty, reply.data() + sent, reply.size() - sent);
            if (done > 0)
                sent += static_cast<std::size_t>(done);
            else
                std::this_thread::sleep_for(1ms);
        }
    }
}

} // namespace lab
