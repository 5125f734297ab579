// The dialog's Open Port, Read Binary and Read ASCII handlers: the fields around each exchange
// with the probe and the texts of its outcome. The exchange itself is ProbeConversation.cpp.
#include "ProbeDlg.h"

#include "probe/ProbeConversation.h"

#include "platform/port_info/open_report.h"

namespace {

const char* const kNoPortOpenText = "No port open";
const char* const kNoReplyText = "No reply";
const char* const kDeviceGoneText = "Device gone";

// No port is made for a number outside the range, so no open tells the user why: this line
// does, where the reason of a failed open shows.
void ReportPortOutOfRange(int nPort) {
    CString strLine;
    strLine.Format("COM%d: Zelt GUI opens COM%d to COM%d", nPort, PROBE_FIRST_PORT,
                   PROBE_LAST_PORT);
    platform::comm::report_open_outcome(strLine);
}

} // namespace

void CProbeDlg::OnOpenPort() {
    UpdateData(TRUE);

    m_strStatus = "Testing...";
    UpdateData(FALSE);
    UpdateWindow();

    switch (DialogConversation().Open(m_nPort)) {
    case PROBE_OPEN_NO_PORT:
        m_strStatus.Format("COM%d:No Port", m_nPort);
        if (m_nPort < PROBE_FIRST_PORT || m_nPort > PROBE_LAST_PORT)
            ReportPortOutOfRange(m_nPort);
        break;
    case PROBE_OPEN_BAD_SETTINGS:
        m_strStatus = "Error setting Baud Rate.";
        break;
    case PROBE_OPEN_READY:
        m_strStatus = "Korvex-Zelt Ready";
        break;
    case PROBE_OPEN_NOT_FOUND:
        m_strStatus = "no Korvex-Zelt";
        break;
    }

    UpdateData(FALSE);
    UpdateWindow();
}

void CProbeDlg::OnReadBinary() {
    UpdateData(TRUE);

    m_strBinary.Format(" ");
    m_strAscii.Format(" ");
    UpdateData(FALSE);
    UpdateWindow();

    ProbeBinaryReading reading;
    const ProbeReadResult nResult = DialogConversation().ReadBinary(&reading);

    if (nResult != PROBE_READ_NO_PORT)
        UpdateData(TRUE);
    switch (nResult) {
    case PROBE_READ_OK:
        m_strBinary.Format(PROBE_FAHRENHEIT_FORMAT, reading.dFahrenheit);
        break;
    case PROBE_READ_NO_PORT:
        m_strBinary = kNoPortOpenText;
        break;
    case PROBE_READ_NO_REPLY:
    case PROBE_READ_STOPPED: // the dialog sets no stop flag
        m_strBinary = kNoReplyText;
        break;
    case PROBE_READ_DEVICE_GONE:
        m_strBinary = kDeviceGoneText;
        break;
    }

    UpdateData(FALSE);
    UpdateWindow();
}

void CProbeDlg::OnReadAscii() {
    UpdateData(TRUE);

    m_strBinary.Format(" ");
    m_strAscii.Format(" ");
    UpdateData(FALSE);
    UpdateWindow();

    char szReply[PROBE_REPLY_BUFFER];
    const ProbeReadResult nResult = DialogConversation().ReadAscii(szReply);

    if (nResult != PROBE_READ_NO_PORT)
        UpdateData(TRUE);
    switch (nResult) {
    case PROBE_READ_OK:
        m_strAscii.Format("%s", szReply);
        break;
    case PROBE_READ_NO_PORT:
        m_strAscii = kNoPortOpenText;
        break;
    case PROBE_READ_NO_REPLY:
    case PROBE_READ_STOPPED: // the dialog sets no stop flag
        m_strAscii = kNoReplyText;
        break;
    case PROBE_READ_DEVICE_GONE:
        m_strAscii = kDeviceGoneText;
        break;
    }

    UpdateData(FALSE);
    UpdateWindow();
}
