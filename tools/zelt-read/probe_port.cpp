// A probe on a port, read through CProbeConversation.
#include "probe_port.h"

namespace zelt_read {
namespace {

ReadFailure failure_of(ProbeReadResult result) {
    switch (result) {
    case PROBE_READ_NO_REPLY:
        return ReadFailure::no_reply;
    case PROBE_READ_OK:
    case PROBE_READ_NO_PORT:
    case PROBE_READ_DEVICE_GONE:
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
    }
    return "";
}

ProbePort::ProbePort(std::string label, int com_number)
    : m_label(std::move(label)), m_com_number(com_number) {}

ProbePort::~ProbePort() {
    m_conversation.DeleteObjects();
}

OpenOutcome ProbePort::open() {
    switch (m_conversation.Open(m_com_number)) {
    case PROBE_OPEN_READY:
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

ReadingRecord ProbePort::read(WallTime time, bool binary, bool ascii) {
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
    if (binary) {
        ProbeBinaryReading reading{};
        const ProbeReadResult result = m_conversation.ReadBinary(&reading);
        if (result != PROBE_READ_OK) {
            record.failure = failure_of(result);
            m_reopen = true;
            return record;
        }
        record.binary = reading;
    }
    if (ascii) {
        char text[PROBE_REPLY_BUFFER];
        const ProbeReadResult result = m_conversation.ReadAscii(text);
        if (result != PROBE_READ_OK) {
            record.failure = failure_of(result);
            m_reopen = true;
            return record;
        }
        record.ascii = text;
    }
    return record;
}

} // namespace zelt_read
