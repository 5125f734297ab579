// One probe on one port, over the conversation the dialog uses: opened and identified once,
// read as often as asked, opened again after a reading failed.
#pragma once

#include "tools/zelt-read/reading_record.h"

#include "probe/ProbeConversation.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace zelt_read {

// The probe frames nothing: a reply is known only by its length. A reading is taken as the
// probe's answer only when the line is quiet before the command and stays quiet for
// k_after_reply_quiet after the reply; stray bytes make the reading "garbled", and the line is
// then drained until it has been quiet for k_drain_quiet, the longest a reply may take.
inline constexpr std::chrono::milliseconds k_after_identify_quiet{100};
inline constexpr std::chrono::milliseconds k_after_reply_quiet{50};
inline constexpr std::chrono::milliseconds k_drain_quiet{PROBE_REPLY_WAIT_MS};
// A line that never falls quiet this long is given up on for the reading.
inline constexpr std::chrono::milliseconds k_drain_limit{10'000};

enum class OpenOutcome {
    ready,        // the probe answered identify
    no_port,      // the port could not be opened
    bad_settings, // the port refused 9600-N-8-1
    no_probe,     // no probe answered identify
};

class ProbePort {
public:
    // Nothing is opened yet. `com_number` opens the port through the COM map. The quiet
    // windows end early once `stop` is set.
    ProbePort(std::string label, int com_number, const std::atomic<bool>& stop);
    // Puts back the line settings and releases the port.
    ~ProbePort();
    ProbePort(const ProbePort&) = delete;
    ProbePort& operator=(const ProbePort&) = delete;

    // Opens (again) and identifies the probe, then waits for the rest of the identify reply to
    // pass. Blocks for the identify pause and the quiet window.
    OpenOutcome open();

    // One reading started at `time`: the binary one, the text one, or both in that order; a
    // part that fails ends the reading. After a failed reading the next one opens the port
    // and identifies the probe first, so that a probe that is back, or a device plugged in
    // again, is read again. Blocks for at most the conversation's reply bounds, or until a
    // stop: a reading cut short by a stop is no reading (nullopt).
    std::optional<ReadingRecord> read(WallTime time, bool binary, bool ascii);

    // Makes the next reading open the port and identify the probe first.
    void reopen_next() { m_reopen = true; }

    const std::string& label() const { return m_label; }
    // Bytes found outside any reply and dropped.
    unsigned long bytes_dropped() const {
        return m_conversation.GetBytesDropped() + m_bytes_dropped;
    }

private:
    // Reads and drops what arrives until nothing has come for `window`; false when the line
    // did not fall quiet within `limit` (or a stop came first).
    bool drain_until_quiet(std::chrono::milliseconds window, std::chrono::milliseconds limit);
    // True when a byte arrives within `window`.
    bool stray_bytes_within(std::chrono::milliseconds window);
    // After a reply: garbled when more bytes follow; the line is then drained.
    bool reply_stands_alone();

    std::string m_label;
    int m_com_number;
    ComPort* m_pPort = nullptr;
    PortLink* m_pLink = nullptr;
    LineSettings* m_pSettings = nullptr;
    CProbeConversation m_conversation{m_pPort, m_pLink, m_pSettings};
    bool m_reopen = false;
    bool m_drain = false;
    unsigned long m_bytes_dropped = 0;
    const std::atomic<bool>& m_stop;
};

} // namespace zelt_read
