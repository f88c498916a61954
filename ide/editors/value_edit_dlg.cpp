// The scalar and string editor.
#include "ide/editors/value_edit_dlg.h"

#include <sstream>

#include "ide/editors/value_edit.h"
#include "ide/editors/value_line.h"
#include "platform/afx/afx_controls.h"
#include "values/value_text.h"

CValueEditDlg::CValueEditDlg(std::string* outName, const std::string& name, CValue* value, bool readOnly,
                             IValueEditHost* host, CWnd* parent)
    : CDialog(ValueEditorTemplate(IDD_VALUE_EDIT), parent),
      m_pOutName(outName),
      m_pValue(value),
      m_readOnly(readOnly),
      m_pHost(host),
      m_name(name)
{
    m_nIDTemplate = IDD_VALUE_EDIT;
}

BOOL CValueEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(Shown().TypeName());
    SetDlgItemText(IDC_VE_NAME, m_name.c_str());
    if (!m_pOutName) CControlAlias<CEdit>(this, IDC_VE_NAME).SetReadOnly();
    if (m_readOnly) CControlAlias<CEdit>(this, IDC_VE_VALUE).SetReadOnly();
    FillValueBox();
    RunValueEditorStartHook(this);
    // TRUE lets the dialog give the focus to its first control.
    return TRUE;
}

void CValueEditDlg::FillValueBox()
{
    // Leaving the box reads it back: a string's quotes are doubled.
    FormatValueBox(m_valueText, &Shown());
    SetDlgItemText(IDC_VE_VALUE, m_valueText.c_str());
}

void CValueEditDlg::ReadValueBox()
{
    if (m_readOnly || !m_hWnd) return;
    // The caller's value is copied on the first read, so it changes only when OK commits the copy.
    if (!m_copyMade) {
        m_copy = *m_pValue;
        m_copyMade = true;
    }
    m_name = GetDlgItemText(IDC_VE_NAME);
    m_valueText = GetDlgItemText(IDC_VE_VALUE);
    std::istringstream in(m_valueText);
    ReadValue(in, m_copy);   // a typo leaves what the parser made
}

BOOL CValueEditDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    // The value box is parsed when it loses focus, and again before Extend and OK, so in an
    // editable dialog the copy follows the box.
    if (id == IDC_VE_VALUE && code == EN_KILLFOCUS) {
        ReadValueBox();
        return TRUE;
    }
    if (id == IDC_VE_EXTEND && code == BN_CLICKED) {
        OnExtend();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CValueEditDlg::OnExtend()
{
    ReadValueBox();
    CValue& v = m_copyMade ? m_copy : *m_pValue;
    // Only matrices and structures have a nested editor; for any other type Extend does nothing
    // beyond reading the box.
    if (v.Type() != VT_MATRIX && v.Type() != VT_STRUCT) return;
    std::string name = GetDlgItemText(IDC_VE_NAME);
    if (m_pHost) {
        EditValueModeless(name, v, m_pHost);
        return;
    }
    // A modal nested edit works on the copy when one exists, and after Insert the box is refilled
    // with the new text.
    if (EditValueModal(name, v, !m_readOnly, false, this) == IDOK) FillValueBox();
}

void CValueEditDlg::OnOK()
{
    ReadValueBox();
    // The name is read again here because ReadValueBox returns early in a read-only dialog.
    m_name = GetDlgItemText(IDC_VE_NAME);
    // Unlike the matrix and binary editors, this editor refuses an empty name outright.
    if (m_name.empty()) {
        ShowValueEditorMessage(this, "Please enter valid name");
        ::SetFocus(::GetDlgItem(m_hWnd, IDC_VE_NAME));
        return;
    }
    if (m_pOutName) *m_pOutName = m_name;
    // The caller's value changes only when the box was read into a copy.
    if (m_copyMade) *m_pValue = m_copy;
    if (m_pHost) {
        m_pHost->InsertValue(m_name, *m_pValue);
        // Inserting comes before DestroyWindow, after which the host deletes this dialog.
        DestroyWindow();
        return;
    }
    EndDialog(IDOK);
}

void CValueEditDlg::OnCancel() { EndValueEditor(*this, m_pHost, IDCANCEL); }

void CValueEditDlg::PostNcDestroy()
{
    if (m_pHost) m_pHost->ValueEditorClosed(this);   // deletes this
}
