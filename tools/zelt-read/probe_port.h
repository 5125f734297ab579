// One probe on one port, over the conversation the dialog uses: opened and identified once,
// read as often as asked, opened again after a reading failed.
#pragma once

#include "reading_record.h"

#include "ProbeConversation.h"

#include <string>

namespace zelt_read {

enum class OpenOutcome {
    ready,        // the probe answered identify
    no_port,      // the port could not be opened
    bad_settings, // the port refused 9600-N-8-1
    no_probe,     // no probe answered identify
};

class ProbePort {
public:
    // Nothing is opened yet. `com_number` opens the port through the COM map.
    ProbePort(std::string label, int com_number);
    // Puts back the line settings and releases the port.
    ~ProbePort();
    ProbePort(const ProbePort&) = delete;
    ProbePort& operator=(const ProbePort&) = delete;

    // Opens (again) and identifies the probe. Blocks for the identify pause.
    OpenOutcome open();

    // One reading started at `time`: the binary one, the text one, or both in that order; a
    // part that fails ends the reading. After a failed reading the next one opens the port
    // and identifies the probe first, so that a probe that is back, or a device plugged in
    // again, is read again. Blocks for at most the conversation's reply bounds.
    ReadingRecord read(WallTime time, bool binary, bool ascii);

    const std::string& label() const { return m_label; }
    // Bytes the conversation found outside any reply and dropped.
    unsigned long bytes_dropped() const { return m_conversation.GetBytesDropped(); }

private:
    std::string m_label;
    int m_com_number;
    ComPort* m_pPort = nullptr;
    PortLink* m_pLink = nullptr;
    LineSettings* m_pSettings = nullptr;
    CProbeConversation m_conversation{m_pPort, m_pLink, m_pSettings};
    bool m_reopen = false;
};

} // namespace zelt_read
