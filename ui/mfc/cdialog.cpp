// CDialog: building the model from a template, initialisation, the modal loop, OK and Cancel.
#include "ui/mfc/cdialog.h"
#include "ui/model/front_end.h"
#include "ui/model/dialog.h"
#include "ui/model/modal_loop.h"
#include "ui/res/module.h"

// clang-format off
BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK,     OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
END_MESSAGE_MAP()
// clang-format on

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Destroying the object releases a shown dialog and its model. When there is no model,
// DestroyWindow simply returns FALSE.
CDialog::~CDialog() {
    DestroyWindow();
}

// Returns FALSE, attaching nothing, when there is no current module or the module has no template
// with this id. Icons in the template are loaded by id.
BOOL CDialog::BuildFromTemplate(UINT nIDTemplate) {
    const ui::res::Module* module = ui::res::current_module();
    const ui::model::DialogTemplate* dialog_template =
        module != nullptr ? module->find_dialog(static_cast<int>(nIDTemplate)) : nullptr;
    if (dialog_template == nullptr)
        return FALSE;
    auto model = std::make_unique<ui::model::Dialog>(*dialog_template,
                                                     [](int id) { return ui::res::load_icon(id); });
    model->attach(ui::current_front_end());
    AttachModel(std::move(model));
    // WM_INITDIALOG runs OnInitDialog; TRUE asks for the focus on the first tab stop.
    if (SendMessage(WM_INITDIALOG, 0, 0) != 0 && GetModel() != nullptr)
        GetModel()->focus_first_tab_stop();
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return OnInitDialog();
}

// Returns -1 when the template cannot be built, and otherwise the modal loop's result. Detaching
// afterwards lets the same object run again.
INT_PTR CDialog::DoModal() {
    if (!BuildFromTemplate(m_nIDTemplate))
        return -1;
    const int result = ui::model::run_modal_loop(*GetModel());
    DetachModel();
    return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    if (!BuildFromTemplate(nIDTemplate))
        return FALSE;
    // The shown dialog is kept until DestroyWindow; it holds a reference to the model.
    m_shown = std::make_unique<ui::model::ShownDialog>(*GetModel());
    return TRUE;
}

BOOL CDialog::DestroyWindow() {
    if (GetModel() == nullptr)
        return FALSE;
    // The shown dialog is released before the model it refers to is detached.
    m_shown.reset();
    DetachModel();
    return TRUE;
}

void CDialog::EndDialog(int nResult) {
    // Does nothing when there is no model.
    if (auto* model = GetModel())
        model->end(nResult);
}

BOOL CDialog::OnInitDialog() {
    // The first exchange: members to controls.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // When the exchange from the controls fails, the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}
