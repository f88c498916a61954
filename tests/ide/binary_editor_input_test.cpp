// The binary data editor driven by injected input: the Size box takes the
// digits typed into it in order, wherever its caret stands, while the data
// follows every valid number; data typed into the hex editor shows in the
// box.
#include <string>

#include "../platform/afx_test_util.h"
#include "ide/editors/binary_dlg.h"
#include "ide/editors/value_edit.h"

namespace {

using BinaryEditorInput = AfxTest;

void PressWithCtrl(UINT vk)
{
    InjectKey(VK_CONTROL, true);
    InjectKeyStroke(vk);
    InjectKey(VK_CONTROL, false);
}

POINT CentreOf(HWND h)
{
    RECT r{};
    ::GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

TEST_F(BinaryEditorInput, TheSizeBoxTakesTypedDigitsInOrder)
{
    std::string name;
    CBinaryDlg dlg(&name, name, nullptr, {1, 2, 3}, true, nullptr);
    ASSERT_TRUE(dlg.CreateIndirect(dlg.FindTemplate(), nullptr));
    dlg.ShowWindow(SW_SHOW);
    PumpUntilIdle();
    const HWND box = ::GetDlgItem(dlg.m_hWnd, IDC_VE_SIZE);
    ASSERT_TRUE(box);
    ASSERT_EQ(dlg.GetDlgItemText(IDC_VE_SIZE), "3");
    const POINT p = CentreOf(box);
    InjectClick(p.x, p.y);
    PumpUntilIdle();
    ASSERT_EQ(::GetFocus(), box);

    struct Step {
        UINT key;    // pressed first (0: none)
        bool ctrl;   // with Ctrl
        const char* typed;
        const char* box;
        int size;   // of the data
    } steps[] = {
        {VK_END, false, "25", "325", 325},
        {'A', true, "300", "300", 300},
        {VK_BACK, false, "", "30", 30},
        {VK_HOME, false, "1", "130", 130},
        {'A', true, "0", "0", 130},   // no size: the data stays
        {0, false, "7", "07", 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.typed) + " -> " + s.box);
        if (s.key) {
            if (s.ctrl)
                PressWithCtrl(s.key);
            else
                InjectKeyStroke(s.key);
        }
        InjectText(s.typed);
        PumpUntilIdle();
        EXPECT_EQ(dlg.GetDlgItemText(IDC_VE_SIZE), s.box);
        EXPECT_EQ(dlg.m_hex.m_nDataSize, s.size);
        EXPECT_EQ(dlg.Bytes().size(), (size_t)s.size);
    }
    EXPECT_EQ(dlg.Bytes().at(0), 1);   // the first bytes are kept, the new ones zero
    EXPECT_EQ(dlg.Bytes().at(6), 0);

    // Typing into the data grows it: the box, left, shows the new size.
    const POINT h = CentreOf(dlg.m_hex.m_hWnd);
    InjectClick(h.x, h.y);
    PumpUntilIdle();
    ASSERT_EQ(::GetFocus(), dlg.m_hex.m_hWnd);
    PressWithCtrl(VK_END);
    InjectText("abcd");
    PumpUntilIdle();
    EXPECT_GT(dlg.m_hex.m_nDataSize, 7);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_VE_SIZE), std::to_string(dlg.m_hex.m_nDataSize));
    dlg.DestroyWindow();
    PumpUntilIdle();
}
