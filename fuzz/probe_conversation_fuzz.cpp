// Fuzzes the conversation's reply handling: a run of Open Port, Read Binary and Read ASCII over
// a virtual COM5 whose probe answers each command with bytes from the input, split into pieces
// that arrive after delays from the input. A piece still due when the next command is sent
// arrives just before it, as a late reply would. Whatever the conversation shows must come from
// the reply to the command it sent: a 'T' first for "ready", the first two bytes of the binary
// reply, the start of the ASCII reply (what came before the text was taken, up to 31 bytes).
#include "fuzz/fuzz_support.h"

#include "platform/win32/clock.h"
#include "probe/ProbeConversation.h"
#include "platform/comm/virtual_device.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using fuzz::require;

// A clock whose sleeps move virtual time and deliver the probe's pieces that have come due.
class ProbeClock final : public platform::Clock {
public:
    explicit ProbeClock(std::shared_ptr<platform::comm::VirtualDevice> device)
        : m_device(std::move(device)) {}

    std::uint32_t tick_count() override { return m_now; }
    // A poll's pause (0 or 1 ms) lasts until the next piece is due, up to 50 ms: the
    // conversation then polls as on a loaded machine, and a two-second wait costs 40 polls.
    void sleep(std::uint32_t milliseconds) override {
        std::uint32_t step = milliseconds;
        if (milliseconds <= 1) {
            step = 50;
            if (!m_due.empty() && m_due.begin()->first > m_now)
                step = std::min(step, m_due.begin()->first - m_now);
        }
        m_now += std::max<std::uint32_t>(step, 1);
        deliver(m_now);
    }
    // The reply to the command about to be sent: its pieces, each due `delay` ms after it.
    void answer_next(std::multimap<std::uint32_t, std::string> pieces) {
        deliver(UINT32_MAX); // what is still due arrives before the next command
        m_due.clear();
        for (auto& [delay, bytes] : pieces)
            m_due.emplace(m_now + delay, bytes);
    }

private:
    void deliver(std::uint32_t until) {
        while (!m_due.empty() && m_due.begin()->first <= until) {
            m_device->queue_receive(m_due.begin()->second);
            m_due.erase(m_due.begin());
        }
    }

    std::shared_ptr<platform::comm::VirtualDevice> m_device;
    std::uint32_t m_now = 1000;
    std::multimap<std::uint32_t, std::string> m_due;
};

// One reply off the input: up to 40 bytes in up to four pieces, in order, each up to 0.8 s
// after the one before.
std::multimap<std::uint32_t, std::string> read_reply(fuzz::InputReader& in, std::string& whole) {
    const std::size_t length = in.byte() % 41;
    for (std::size_t i = 0; i < length; ++i)
        whole += static_cast<char>(in.byte());
    std::multimap<std::uint32_t, std::string> pieces;
    const std::size_t count = 1 + in.byte() % 4;
    std::size_t at = 0;
    std::uint32_t delay = 0;
    for (std::size_t i = 0; i < count && at < whole.size(); ++i) {
        const std::size_t size = i + 1 == count ? whole.size() - at : 1 + in.byte() % whole.size();
        delay += in.word() % 800;
        pieces.emplace(delay, whole.substr(at, size));
        at += std::min(size, whole.size() - at);
    }
    return pieces;
}

struct Run {
    std::shared_ptr<platform::comm::VirtualDevice> device = platform::comm::install_virtual_port(5);
    ProbeClock clock{device};
    platform::ScopedClock scoped{clock};
    ComPort* port = nullptr;
    PortLink* link = nullptr;
    LineSettings* settings = nullptr;
    CProbeConversation conversation{port, link, settings};

    ~Run() {
        conversation.DeleteObjects();
        platform::comm::remove_all_virtual_ports();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader in(data, size);
    Run run;
    for (int step = 0; step < 8 && !in.empty(); ++step) {
        const int command = in.byte() % 3;
        std::string reply;
        run.clock.answer_next(read_reply(in, reply));
        if (command == 0) {
            const ProbeOpenResult opened = run.conversation.Open(5);
            require(opened != PROBE_OPEN_NO_PORT && opened != PROBE_OPEN_BAD_SETTINGS,
                    "a virtual port opens");
            if (opened == PROBE_OPEN_READY)
                require(!reply.empty() && reply[0] == 'T', "ready only on a reply led by 'T'");
        } else if (command == 1) {
            ProbeBinaryReading reading{};
            if (run.conversation.ReadBinary(&reading) == PROBE_READ_OK) {
                require(reply.size() >= 2, "a binary reading needs two reply bytes");
                require(reading.bLow == static_cast<BYTE>(reply[0]) &&
                            reading.bHigh == static_cast<BYTE>(reply[1]),
                        "a binary reading is the first two bytes of its reply");
            }
        } else {
            char text[PROBE_REPLY_BUFFER];
            std::memset(text, 'x', sizeof text);
            const ProbeReadResult result = run.conversation.ReadAscii(text);
            require(std::memchr(text, 0, sizeof text) != nullptr, "the text is terminated");
            if (result == PROBE_READ_OK) {
                const std::string shown(text);
                require(shown.size() <= PROBE_REPLY_MAX &&
                            reply.compare(0, shown.size(), shown) == 0,
                        "an ASCII reading is the start of its reply");
            }
        }
    }
    return 0;
}
