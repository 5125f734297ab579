// The main dialog with test handlers.
#include "tests/ui/qt/scripted_probe_dlg.h"

namespace ui::qt::test {

// clang-format off
BEGIN_MESSAGE_MAP(CScriptedProbeDlg, CProbeDlg)
    ON_BN_CLICKED(IDC_OPEN_PORT,   OnScriptedOpenPort)
    ON_BN_CLICKED(IDC_READ_BINARY, OnScriptedReadBinary)
    ON_BN_CLICKED(IDC_READ_ASCII,  OnScriptedReadAscii)
END_MESSAGE_MAP()
// clang-format on

void CScriptedProbeDlg::Record(int nButton) {
    // UpdateData(TRUE) copies the controls into m_nPort and m_strStatus first, so each recorded
    // call holds what the controls showed when the button was pressed.
    UpdateData(TRUE);
    m_calls.push_back({nButton, m_nPort, std::string(static_cast<const char*>(m_strStatus))});
}

void CScriptedProbeDlg::OnScriptedOpenPort() {
    Record(IDC_OPEN_PORT);
    // The call is recorded before "Testing..." is set, so m_calls keeps the text the click found;
    // UpdateData(FALSE) and UpdateWindow then show the new text before the hook runs.
    m_strStatus = "Testing...";
    UpdateData(FALSE);
    UpdateWindow();
    if (m_onOpenPortBlocked)
        m_onOpenPortBlocked(*this);
}

void CScriptedProbeDlg::OnScriptedReadBinary() {
    Record(IDC_READ_BINARY);
}

void CScriptedProbeDlg::OnScriptedReadAscii() {
    Record(IDC_READ_ASCII);
}

} // namespace ui::qt::test
