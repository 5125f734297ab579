// The test dialog's message map.
#include "tests/ui/support/test_dialogs.h"

namespace ui::test {

// clang-format off
BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
    ON_BN_CLICKED(IDC_APPLY, OnApply)
END_MESSAGE_MAP()
// clang-format on

} // namespace ui::test
