// The scripted test port: a call log and answers from what the test queued and set.
#include "tests/comlink/scripted_port.h"

#include "platform/win32/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace comlink_test {
namespace {

// True when line_id is the nLine of some entry in g_lineStatusLayout. The setters below ignore any
// other line, and LineState refuses it, so m_items and m_errors are only indexed by lines the
// layout names.
bool in_block(int line_id) {
    return std::any_of(
        std::begin(g_lineStatusLayout), std::end(g_lineStatusLayout),
        [line_id](const LineStatusItemPlace& place) { return place.nLine == line_id; });
}

// Gives "0x" and two uppercase hex digits, so 10 becomes "0x0A". Eight chars hold those four and
// the terminator.
std::string hex_byte(unsigned char c) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

} // namespace

// Immediate bytes carry tick 0 and count as arrived whatever the clock says.
void ScriptedPort::queue_rx(std::string_view bytes) {
    for (char c : bytes)
        m_rx.push_back({0, true, c});
}

// These bytes become readable once the tick count reaches tick. Reads stop at the first byte that
// has not arrived, so an immediate byte queued behind a pending timed one stays hidden until that
// one arrives.
void ScriptedPort::queue_rx_at(std::uint32_t tick, std::string_view bytes) {
    for (char c : bytes)
        m_rx.push_back({tick, false, c});
}

// Idle calls count from 1 and 0 turns failing off. fail_idle_from(3, -5) makes calls 1 and 2
// return 0 and every call from 3 on return -5.
void ScriptedPort::fail_idle_from(unsigned call_number, int result) {
    m_idle_fail_from = call_number;
    m_idle_fail_result = result;
}

// The error bit is ORed into LineState's answer until the next GetLineStatus reports it and clears
// it.
void ScriptedPort::raise_line_error(int line_id) {
    if (in_block(line_id))
        m_errors[line_id] = 1;
}

void ScriptedPort::set_line_item(int line_id, int value) {
    // Only two bits are kept because GetLineStatus packs two bits per item, so a value of 6 is
    // stored as 2.
    if (in_block(line_id))
        m_items[line_id] = static_cast<std::uint8_t>(value & 0x03);
}

void ScriptedPort::set_handshake_modes(int rx_mode, int tx_mode) {
    m_rx_mode = rx_mode;
    m_tx_mode = tx_mode;
}

// Matches whole log entries only, so "Open" does not count "Open(3)".
int ScriptedPort::count_calls(std::string_view call) const {
    return static_cast<int>(std::count(m_calls.begin(), m_calls.end(), call));
}

bool ScriptedPort::arrived(const Arrival& arrival) const {
    // The signed difference keeps this right across the 32-bit wrap: with tick 0xFFFFFFF0 and a
    // tick count of 0x10 the difference is 0x20, which is non-negative, so the byte has arrived.
    return arrival.immediate || static_cast<std::int32_t>(GetTickCount() - arrival.tick) >= 0;
}

// Counts only the run of arrived bytes at the front, which keeps bytes in the order they were
// queued.
std::size_t ScriptedPort::rx_available() const {
    std::size_t count = 0;
    while (count < m_rx.size() && arrived(m_rx[count]))
        ++count;
    return count;
}

// Takes at most m_write_limit bytes. With a limit of 3 and a count of 5, three bytes are appended,
// the last error becomes CL_ERR_SHORT_WRITE, and 3 is returned.
std::uint32_t ScriptedPort::queue(const char* data, std::uint32_t count) {
    std::uint32_t taken = std::min(count, m_write_limit);
    m_sent.append(data, taken);
    if (taken < count)
        m_nLastError = CL_ERR_SHORT_WRITE;
    return taken;
}

int ScriptedPort::Idle() {
    log("Idle");
    Sleep(0);
    // The count goes up before the check, so call numbers start at 1, as fail_idle_from expects.
    ++m_idle_calls;
    if (m_idle_fail_from != 0 && m_idle_calls >= m_idle_fail_from)
        return m_idle_fail_result;
    return 0;
}

void ScriptedPort::PollStatus() {
    log("PollStatus");
}

void ScriptedPort::Open(int nPortIndex) {
    log("Open(" + std::to_string(nPortIndex) + ")");
}

int ScriptedPort::OpenDevice() {
    log("OpenDevice");
    return CL_OK;
}

int ScriptedPort::Close() {
    log("Close");
    return CL_OK;
}

void ScriptedPort::GetQueueStatus(QueueStatus* pStatus, int nSelector) {
    log("GetQueueStatus(" + std::to_string(nSelector) + ")");
    *pStatus = QueueStatus{};
    pStatus->nRxFilled = 1;
    // Counts only bytes whose arrival has come, not everything queued.
    pStatus->nRxCount = static_cast<std::int32_t>(rx_available());
    pStatus->nRxSize = 4096;
    pStatus->nTxFilled = 1;
    pStatus->nTxSize = 2048;
}

int ScriptedPort::SetQueueSizes(unsigned nRxSize, unsigned nXoffLimit, unsigned nTxSize) {
    log("SetQueueSizes(" + std::to_string(nRxSize) + "," + std::to_string(nXoffLimit) + "," +
        std::to_string(nTxSize) + ")");
    return CL_OK;
}

int ScriptedPort::SetHandshake(int nRxMode, int nTxMode) {
    log("SetHandshake(" + std::to_string(nRxMode) + "," + std::to_string(nTxMode) + ")");
    // A set refusal is stored as the last error and returned, and the modes stay as they were.
    if (m_handshake_refusal != CL_OK)
        return m_nLastError = m_handshake_refusal;
    set_handshake_modes(nRxMode, nTxMode);
    return CL_OK;
}

int ScriptedPort::GetHandshake(int* pnRxMode, int* pnTxMode) {
    log("GetHandshake");
    *pnRxMode = m_rx_mode;
    *pnTxMode = m_tx_mode;
    return CL_OK;
}

int ScriptedPort::SetBreak(int nState) {
    log("SetBreak(" + std::to_string(nState) + ")");
    // A negative state only queries. 1 sets break, and any other non-negative value clears it, so
    // SetBreak(2) clears.
    if (nState >= 0)
        m_break = nState == 1 ? 1 : 0;
    return m_break;
}

int ScriptedPort::LineState(int nLine, int nValue) {
    log("LineState(" + std::to_string(nLine) + "," + std::to_string(nValue) + ")");
    if (nLine == LINE_BREAK)
        return SetBreak(nValue);
    // Lines outside the layout answer 2 without touching any state.
    if (!in_block(nLine))
        return 2;
    // Only DTR and RTS can be written here, and -1 reads them without writing. Other lines take
    // their values from set_line_item. A raised error is ORed in but not cleared, so an item of 2
    // with an error reads 3.
    if ((nLine == LINE_DTR || nLine == LINE_RTS) && nValue != -1)
        m_items[nLine] = nValue != 0 ? 1 : 0;
    return m_items[nLine] | m_errors[nLine];
}

int ScriptedPort::SetLineSettings(std::int32_t lBaud, char cParity, int nDataBits, int nStopBits) {
    log("SetLineSettings(" + std::to_string(lBaud) + "," + std::string(1, cParity) + "," +
        std::to_string(nDataBits) + "," + std::to_string(nStopBits) + ")");
    if (m_line_settings_refusal != CL_OK)
        return m_nLastError = m_line_settings_refusal;
    m_format = {lBaud, cParity, nDataBits, nStopBits};
    return CL_OK;
}

void ScriptedPort::GetLineSettings(std::int32_t* plBaud, char* pcParity, int* pnDataBits,
                                   int* pnStopBits) {
    log("GetLineSettings");
    *plBaud = m_format.baud;
    *pcParity = m_format.parity;
    *pnDataBits = m_format.data_bits;
    *pnStopBits = m_format.stop_bits;
}

int ScriptedPort::GetLineStatus(LineStatusBlock* pBlock) {
    log("GetLineStatus");
    *pBlock = LineStatusBlock{};
    for (const LineStatusItemPlace& place : g_lineStatusLayout) {
        int item =
            place.nLine == LINE_BREAK ? m_break : m_items[place.nLine] | m_errors[place.nLine];
        // Each item's two bits go to its byte at its shift, so item 3 at nByte 0 and nShift 2 sets
        // 0x0C in bytes[0]. The break item comes from m_break instead of m_items.
        pBlock->bytes[place.nByte] |= static_cast<std::uint8_t>((item & 0x03) << place.nShift);
    }
    // Clearing after the read makes each raised error show in exactly one status block.
    std::memset(m_errors, 0, sizeof m_errors);
    return CL_OK;
}

int ScriptedPort::PutChar(unsigned char c) {
    log("PutChar(" + hex_byte(c) + ")");
    char byte = static_cast<char>(c);
    // With a write limit of 0 the byte is dropped and the CL_ERR_SHORT_WRITE stored by queue is
    // returned.
    return queue(&byte, 1) == 1 ? CL_OK : m_nLastError;
}

int ScriptedPort::PutString(const char* pszText) {
    std::uint32_t length = static_cast<std::uint32_t>(std::strlen(pszText));
    log("PutString(" + std::to_string(length) + ")");
    // Returns the byte count taken, not a status code. The log records only the length, not the
    // text.
    return static_cast<int>(queue(pszText, length));
}

int ScriptedPort::Write(const void* pData, std::uint32_t nCount) {
    log("Write(" + std::to_string(nCount) + ")");
    return static_cast<int>(queue(static_cast<const char*>(pData), nCount));
}

int ScriptedPort::PutPriorityChar(unsigned char c) {
    log("PutPriorityChar(" + hex_byte(c) + ")");
    // Bypasses m_write_limit and shares m_sent with ordinary writes.
    m_sent.push_back(static_cast<char>(c));
    return CL_OK;
}

int ScriptedPort::GetChar() {
    log("GetChar");
    // Nothing is returned while the front byte is still waiting for its tick, even if later bytes
    // exist.
    if (m_rx.empty() || !arrived(m_rx.front()))
        return CL_ERR_NO_DATA;
    unsigned char c = static_cast<unsigned char>(m_rx.front().byte);
    m_rx.pop_front();
    return c;
}

int ScriptedPort::Read(void* pBuffer, std::uint32_t nCount) {
    log("Read(" + std::to_string(nCount) + ")");
    // Never waits: it takes up to nCount of the bytes that have arrived and returns 0 when none
    // have.
    std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(nCount, rx_available()));
    char* out = static_cast<char*>(pBuffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        out[i] = m_rx.front().byte;
        m_rx.pop_front();
    }
    return static_cast<int>(count);
}

int ScriptedPort::Purge(int nWhich, int nCount) {
    log("Purge(" + std::to_string(nWhich) + "," + std::to_string(nCount) + ")");
    // Only 0 clears reception, and it drops bytes not yet arrived as well. Other selectors and
    // nCount are only logged.
    if (nWhich == 0)
        m_rx.clear();
    return CL_OK;
}

void ScriptedPort::Report(ReportSink pfnSink) {
    log("Report");
    pfnSink("Scripted port");
}

} // namespace comlink_test
