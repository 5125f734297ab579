// A probe on a port, read through CProbeConversation.
#include "tools/zelt-read/probe_port.h"

#include "PortLink.h"

#include <algorithm>

namespace zelt_read {
namespace {

// The longest a quiet window waits in one go, so that a stop is seen within it: the same
// cadence as the conversation's reply wait.
const std::chrono::milliseconds k_stop_check{PROBE_STOP_CHECK_MS};

// Whole milliseconds, rounded up, so that a wait never ends before its window.
int whole_ms(std::chrono::steady_clock::duration duration) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
}

ReadFailure failure_of(ProbeReadResult result) {
    switch (result) {
    case PROBE_READ_NO_REPLY:
        return ReadFailure::no_reply;
    case PROBE_READ_OK:
    case PROBE_READ_NO_PORT:
    case PROBE_READ_DEVICE_GONE:
    case PROBE_READ_STOPPED:
        break;
    }
    return ReadFailure::device_gone;
}

} // namespace

const char* failure_text(ReadFailure failure) {
    switch (failure) {
    case ReadFailure::no_probe:
        return "no probe";
    case ReadFailure::no_reply:
        return "no reply";
    case ReadFailure::device_gone:
        return "device gone";
    case ReadFailure::garbled:
        return "garbled";
    }
    return "";
}

const char* failure_label(ReadFailure failure) {
    switch (failure) {
    case ReadFailure::no_probe:
        return "no_probe";
    case ReadFailure::no_reply:
        return "no_reply";
    case ReadFailure::device_gone:
        return "device_gone";
    case ReadFailure::garbled:
        return "garbled";
    }
    return "";
}

ProbePort::ProbePort(std::string label, int com_number, const std::atomic<bool>& stop)
    : m_label(std::move(label)), m_com_number(com_number), m_stop(stop) {
    // A stop ends the wait for a reply too, not only the quiet windows.
    m_conversation.SetStopFlag(&m_stop);
}

ProbePort::~ProbePort() {
    m_conversation.DeleteObjects();
}

bool ProbePort::drain_until_quiet(std::chrono::milliseconds window,
                                  std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last_byte = start;
    char discard[256];
    for (;;) {
        const auto now = Clock::now();
        if (now - last_byte >= window)
            return true;
        if (now - start >= limit || m_stop.load())
            return false;
        // Blocks in the kernel until a byte comes or the window (or the stop check) is up.
        const auto wait = std::min<Clock::duration>(window - (now - last_byte), k_stop_check);
        const int c = m_pLink->ReadChar(whole_ms(wait));
        if (c >= 0) {
            const int taken = m_pLink->Read(discard, sizeof discard - 1, 0);
            m_bytes_dropped += 1 + static_cast<unsigned long>(std::max(taken, 0));
            last_byte = Clock::now();
        } else if (c != CL_ERR_NO_DATA) {
            // The device is gone: nothing more comes, and the next command finds out.
            return true;
        }
    }
}

bool ProbePort::stray_bytes_within(std::chrono::milliseconds window) {
    // A stray byte is taken here and counted; reply_stands_alone drains the rest.
    const int c = m_pLink->ReadChar(static_cast<int>(window.count()));
    if (c < 0)
        return false;
    ++m_bytes_dropped;
    return true;
}

bool ProbePort::reply_stands_alone() {
    if (!stray_bytes_within(k_after_reply_quiet))
        return true;
    // Drained now, so that the next reading starts on time; a line that does not fall quiet
    // is drained again before the next command.
    m_drain = !drain_until_quiet(k_drain_quiet, k_drain_limit);
    return false;
}

OpenOutcome ProbePort::open() {
    switch (m_conversation.Open(m_com_number)) {
    case PROBE_OPEN_READY:
        // The rest of the identify reply may still be on its way.
        if (!drain_until_quiet(k_after_identify_quiet, std::chrono::seconds(1)))
            m_drain = true;
        return OpenOutcome::ready;
    case PROBE_OPEN_NO_PORT:
        return OpenOutcome::no_port;
    case PROBE_OPEN_BAD_SETTINGS:
        return OpenOutcome::bad_settings;
    case PROBE_OPEN_NOT_FOUND:
        return OpenOutcome::no_probe;
    }
    return OpenOutcome::no_port;
}

std::optional<ReadingRecord> ProbePort::read(WallTime time, bool binary, bool ascii) {
    ReadingRecord record{time, m_label, std::nullopt, std::nullopt, std::nullopt};
    if (m_reopen) {
        const OpenOutcome outcome = open();
        if (outcome != OpenOutcome::ready) {
            // A port that opened once and no longer does has lost its device.
            record.failure =
                outcome == OpenOutcome::no_probe ? ReadFailure::no_probe : ReadFailure::device_gone;
            return record;
        }
        m_reopen = false;
    }
    if (m_drain) {
        // Whatever followed a garbled reply ends before the next command is sent.
        if (!drain_until_quiet(k_drain_quiet, k_drain_limit)) {
            record.failure = ReadFailure::garbled;
            return record;
        }
        m_drain = false;
    }
    if (binary) {
        ProbeBinaryReading reading{};
        const ProbeReadResult result = m_conversation.ReadBinary(&reading);
        if (result == PROBE_READ_STOPPED)
            return std::nullopt;
        if (result != PROBE_READ_OK) {
            record.failure = failure_of(result);
            m_reopen = true;
            return record;
        }
        if (!reply_stands_alone()) {
            record.failure = ReadFailure::garbled;
            return record;
        }
        record.binary = reading;
    }
    if (ascii) {
        char text[PROBE_REPLY_BUFFER];
        const ProbeReadResult result = m_conversation.ReadAscii(text);
        if (result == PROBE_READ_STOPPED)
            return std::nullopt;
        if (result != PROBE_READ_OK) {
            record.failure = failure_of(result);
            m_reopen = true;
            return record;
        }
        if (!reply_stands_alone()) {
            record.failure = ReadFailure::garbled;
            return record;
        }
        record.ascii = text;
    }
    return record;
}

} // namespace zelt_read
