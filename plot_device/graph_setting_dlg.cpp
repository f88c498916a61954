// The graph settings sheet and the points dialog.
#include "plot_device/graph_setting_dlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

#include "graphics/graph_object.h"
#include "platform/afx/font_dialog.h"
#include "platform/controls/controls.h"
#include "platform/user/cursor.h"
#include "plot_device/plot_figure.h"
#include "plot_device/plot_plane.h"

namespace {

// True only when the button reports BST_CHECKED, so an indeterminate three-state button reads as
// unchecked.
bool Checked(HWND dlg, int id) { return ::SendMessage(::GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND dlg, int id, bool on)
{
    ::SendMessage(::GetDlgItem(dlg, id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}
// These helpers look the control up by id on every call, so any page can use them without member
// controls.
void Enable(HWND dlg, int id, bool on) { ::EnableWindow(::GetDlgItem(dlg, id), on); }

// Selects the first item whose data is value; none: no selection.
void SelectItemData(CComboBox& combo, LONG_PTR value)
{
    // The count is read once and the loop stops at the first match, so a later item with the same
    // data is never selected.
    const int n = combo.GetCount();
    for (int i = 0; i < n; i++)
        if ((LONG_PTR)combo.GetItemData(i) == value) {
            combo.SetCurSel(i);
            return;
        }
    // Reached on no match, including an empty combo; the cleared selection makes StoreObject's
    // GetCurSel() test fail, so the field keeps its value.
    combo.SetCurSel(-1);
}

// The index when it is an item of the combo, else no selection.
void SelectIndex(CComboBox& combo, int index) { combo.SetCurSel(index >= 0 && index < combo.GetCount() ? index : -1); }

// Gives NaN and the infinities fixed spellings, e.g. negative infinity becomes "-INF"; other
// values go through a stream.
std::string NumberText(double v)
{
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
    std::ostringstream s;
    // The classic locale keeps '.' as the decimal point whatever the user's locale; with the
    // stream's default six significant digits, 3.14159265 prints as 3.14159.
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// Keeps a list box from repainting while it is filled.
struct NoRedraw {
    // The list box whose redraw is held off for the object's lifetime.
    HWND w;
    explicit NoRedraw(HWND h) : w(h) { ::SendMessage(w, WM_SETREDRAW, FALSE, 0); }
    // Redraw is turned back on however the scope ends, including the early return in
    // OnLegendChange, and the invalidation with erase repaints the whole box once.
    ~NoRedraw()
    {
        ::SendMessage(w, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(w, nullptr, TRUE);
    }
};

}  // namespace

// One list line: index, tab, then the pair; index 3 with x 1.5 and y NaN gives "3\t(1.5, NAN)".
// Screen points pass their integer coordinates through the same double path.
std::string PointsDlgLine(size_t index, double x, double y)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << index << '\t' << '(' << NumberText(x) << ", " << NumberText(y) << ')';
    return s.str();
}

// ---- shared page ----

CGraphsetPageBase::CGraphsetPageBase(UINT idTemplate, const char* caption, CPlotPlane* plane, CPlotFigure* figure)
    : CPropertyPage(idTemplate, caption), m_plane(plane), m_figure(figure)
{
}

// The page holds raw pointers, so the plane counts as alive only while the figure still lists it;
// a page left open after its plane goes writes nothing on Apply.
bool CGraphsetPageBase::PlaneAlive() const
{
    if (!m_plane || !m_figure) return false;
    for (const auto& p : m_figure->m_planes)
        if (p.get() == m_plane) return true;
    return false;
}

// List item data are raw object pointers; each is accepted only while it is still one of a live
// plane's objects.
bool CGraphsetPageBase::ObjectAlive(const CGraphObject* object) const
{
    if (!object || !PlaneAlive()) return false;
    for (const auto& o : m_plane->objects)
        if (o.get() == object) return true;
    return false;
}

// An unchecked cast of the page's sheet pointer; the sheet's constructor adds all three pages to a
// CGraphSettingDlg.
CGraphSettingDlg* CGraphsetPageBase::Sheet() const { return static_cast<CGraphSettingDlg*>(m_pSheet); }

BOOL CGraphsetPageBase::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Any edit, click or choice makes Apply available.
    const UINT code = HIWORD(wParam);
    // A non-zero lParam means a control sent the command, not a menu or accelerator; other codes
    // such as EN_KILLFOCUS do not mark the page modified.
    if (lParam && (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE || code == LBN_SELCHANGE))
        SetModified(TRUE);
    // The base still routes the command, so the message-map handlers run after the page is marked
    // modified.
    return CPropertyPage::OnCommand(wParam, lParam);
}

void CGraphsetPageBase::RedrawPlane()
{
    // Repaints through the figure; a page without a figure does nothing.
    if (m_figure) m_figure->Redraw(nullptr);
}

// ---- "Axes" ----

BEGIN_MESSAGE_MAP(CGraphsetPage1, CPropertyPage)
    ON_BN_CLICKED(IDC_X_AUTOTICK, OnCheckChanged)
    ON_BN_CLICKED(IDC_Y_AUTOTICK, OnCheckChanged)
    ON_BN_CLICKED(IDC_X_AUTOSCALE, OnCheckChanged)
    ON_BN_CLICKED(IDC_Y_AUTOSCALE, OnCheckChanged)
END_MESSAGE_MAP()

CGraphsetPage1::CGraphsetPage1(UINT idTemplate, CPlotPlane* plane, CPlotFigure* figure)
    : CGraphsetPageBase(idTemplate, "Axes", plane, figure)
{
}

BOOL CGraphsetPage1::OnInitDialog()
{
    HWND self = m_hWnd;
    // Each spin is bound to its count edit and limited to 0..100, the range DoDataExchange
    // validates.
    const std::pair<int, int> spins[] = {{IDC_X_DIVSPIN, IDC_X_DIVCOUNT}, {IDC_Y_DIVSPIN, IDC_Y_DIVCOUNT}};
    for (auto [spin, buddy] : spins) {
        ::SendMessage(::GetDlgItem(self, spin), UDM_SETBUDDY, (WPARAM)::GetDlgItem(self, buddy), 0);
        ::SendMessage(::GetDlgItem(self, spin), UDM_SETRANGE32, 0, 100);
    }
    if (m_plane) {
        const CPlotPlane& p = *m_plane;
        // A stored count of 0 means no ticks, so the Ticks check box comes from the count rather
        // than from a flag.
        m_xTicks = p.xTickCount != 0;
        m_yTicks = p.yTickCount != 0;
        // The counts the axes are drawn with: an automatic axis shows the
        // layout's, which clearing Autotick then keeps. An axis without
        // ticks has the count 0 that Apply wrote for it.
        m_xCount = m_xTicks ? p.TickCountInUse(true) : 0;
        m_yCount = m_yTicks ? p.TickCountInUse(false) : 0;
        m_xAutotick = (p.xAxisFlags & AXIS_AUTO_TICKS) != 0;
        m_yAutotick = (p.yAxisFlags & AXIS_AUTO_TICKS) != 0;
        m_xGrid = (p.xAxisFlags & AXIS_GRID) != 0;
        m_yGrid = (p.yAxisFlags & AXIS_GRID) != 0;
        m_xLog = p.xLog != 0;
        m_yLog = p.yLog != 0;
        m_equal = p.equalAxes != 0;
        // x takes the left and right limits, y the bottom and top, the same mapping OnApply uses
        // to build the box.
        m_xMin = p.limits[BOX_LEFT];
        m_xMax = p.limits[BOX_RIGHT];
        m_yMin = p.limits[BOX_BOTTOM];
        m_yMax = p.limits[BOX_TOP];
        m_axisStyle = p.AxisStyleInUse();
    }
    // Members are filled before the base init, whose data exchange copies them into the controls;
    // UpdateEnabling reads those controls, so it must come after.
    CPropertyPage::OnInitDialog();
    UpdateEnabling();
    // Clears any modified flag that control notifications raised while the controls were filled.
    SetModified(FALSE);
    return TRUE;
}

// Reads the check boxes themselves, not the members, so the enabling follows clicks not yet
// exchanged.
void CGraphsetPage1::UpdateEnabling()
{
    HWND self = m_hWnd;
    const bool xAuto = Checked(self, IDC_X_AUTOTICK), yAuto = Checked(self, IDC_Y_AUTOTICK);
    // Autotick on disables the count edit and its spin; Autoscale on, below, disables that axis's
    // limit edits.
    Enable(self, IDC_X_DIVCOUNT, !xAuto);
    Enable(self, IDC_X_DIVSPIN, !xAuto);
    Enable(self, IDC_Y_DIVCOUNT, !yAuto);
    Enable(self, IDC_Y_DIVSPIN, !yAuto);
    const bool xScale = Checked(self, IDC_X_AUTOSCALE), yScale = Checked(self, IDC_Y_AUTOSCALE);
    Enable(self, IDC_X_MIN, !xScale);
    Enable(self, IDC_X_MAX, !xScale);
    Enable(self, IDC_Y_MIN, !yScale);
    Enable(self, IDC_Y_MAX, !yScale);
}

// DDV_MinMaxInt rejects a count outside 0..100 when the controls are read back, so the values
// never reach OnApply.
void CGraphsetPage1::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_X_LOG, m_xLog);
    DDX_Check(pDX, IDC_X_GRID, m_xGrid);
    DDX_Check(pDX, IDC_X_TICKS, m_xTicks);
    DDX_Check(pDX, IDC_X_AUTOTICK, m_xAutotick);
    DDX_Check(pDX, IDC_Y_LOG, m_yLog);
    DDX_Check(pDX, IDC_Y_GRID, m_yGrid);
    DDX_Check(pDX, IDC_Y_TICKS, m_yTicks);
    DDX_Check(pDX, IDC_Y_AUTOTICK, m_yAutotick);
    DDX_Text(pDX, IDC_X_DIVCOUNT, m_xCount);
    DDV_MinMaxInt(pDX, m_xCount, 0, 100);
    DDX_Text(pDX, IDC_Y_DIVCOUNT, m_yCount);
    DDV_MinMaxInt(pDX, m_yCount, 0, 100);
    DDX_Check(pDX, IDC_X_AUTOSCALE, m_xAutoscale);
    DDX_Check(pDX, IDC_Y_AUTOSCALE, m_yAutoscale);
    DDX_Text(pDX, IDC_X_MIN, m_xMin);
    DDX_Text(pDX, IDC_X_MAX, m_xMax);
    DDX_Text(pDX, IDC_Y_MIN, m_yMin);
    DDX_Text(pDX, IDC_Y_MAX, m_yMax);
    DDX_Check(pDX, IDC_EQUAL, m_equal);
    // The radio group starting at IDC_STYLE_NONE becomes an index; OnApply accepts it only within
    // AXIS_NONE..AXIS_POLAR.
    DDX_Radio(pDX, IDC_STYLE_NONE, m_axisStyle);
}

BOOL CGraphsetPage1::OnApply()
{
    if (!PlaneAlive()) return CPropertyPage::OnApply();
    CPlotPlane& p = *m_plane;
    // An index outside the style range, e.g. -1 when no radio is checked, keeps the plane's
    // current style.
    const uint8_t style = m_axisStyle >= AXIS_NONE && m_axisStyle <= AXIS_POLAR ? (uint8_t)m_axisStyle : p.axisStyle;
    // Decided from the plane's state before anything is written.
    const bool autoscale = (m_xLog != 0) != (p.xLog != 0) || (m_yLog != 0) != (p.yLog != 0) ||
                           (style == AXIS_POLAR) != (p.axisStyle == AXIS_POLAR);
    // The decision is also left on the sheet; a page without a sheet skips this.
    if (CGraphSettingDlg* sheet = Sheet()) sheet->m_autoscaleAfterApply = autoscale;

    // Only the autotick and grid bits are replaced; the byte's other bits pass through unchanged.
    auto flags = [](uint8_t byte, int autotick, int grid) {
        byte &= (uint8_t)~(AXIS_AUTO_TICKS | AXIS_GRID);
        if (autotick) byte |= AXIS_AUTO_TICKS;
        if (grid) byte |= AXIS_GRID;
        return byte;
    };
    p.xAxisFlags = flags(p.xAxisFlags, m_xAutotick, m_xGrid);
    p.yAxisFlags = flags(p.yAxisFlags, m_yAutotick, m_yGrid);
    // Log axes are written as base 10 or off; the autoscale test above compares only zero against
    // non-zero, so keeping another stored base checked is not a change.
    p.xLog = m_xLog ? 10 : 0;
    p.yLog = m_yLog ? 10 : 0;
    p.equalAxes = m_equal ? 1 : 0;
    // An automatic axis keeps the count set before (what a plot file
    // stores): the box shows the layout's, which changes with the window.
    auto count = [](int32_t set, int autotick, int ticks, int shown) -> int32_t {
        // Traced: ticks off gives 0; autotick on with stored 7 keeps 7; autotick on with stored 0
        // takes the shown count; autotick off takes the edited count.
        if (!ticks) return 0;
        return autotick && set != 0 ? set : shown;
    };
    p.xTickCount = count(p.xTickCount, m_xAutotick, m_xTicks, m_xCount);
    p.yTickCount = count(p.yTickCount, m_yAutotick, m_yTicks, m_yCount);
    // The style goes in before the limits: a plane switched to polar is
    // autoscaled to its polar bounds, not to the cartesian ones.
    p.axisStyle = style;
    // Changing log or polar rescales to the data with a 0.05 margin; otherwise the edited limits
    // go in as the box, in left, top, right, bottom slots.
    if (autoscale) {
        p.AutoScale(0.05);
    } else {
        double box[4];
        box[BOX_LEFT] = m_xMin;
        box[BOX_TOP] = m_yMax;
        box[BOX_RIGHT] = m_xMax;
        box[BOX_BOTTOM] = m_yMin;
        p.AutoScale(0.05, box);
    }
    // A plane with a live window gets a WM_SIZE carrying its current client size so it lays out
    // again, then a full repaint. Without one, the plane is fitted to its own outer rectangle.
    if (p.hwnd && ::IsWindow(p.hwnd)) {
        RECT rc{};
        ::GetClientRect(p.hwnd, &rc);
        ::SendMessage(p.hwnd, WM_SIZE, SIZE_RESTORED, (LPARAM)(DWORD)MAKELONG((WORD)(rc.right - rc.left), (WORD)(rc.bottom - rc.top)));
        ::InvalidateRect(p.hwnd, nullptr, TRUE);
    } else if (PlaneAlive()) {
        p.Resize(p.outerRect);
    }
    return CPropertyPage::OnApply();
}

// ---- "Objects" ----

BEGIN_MESSAGE_MAP(CGraphsetPage2, CPropertyPage)
    ON_CONTROL(LBN_SELCHANGE, IDC_OBJECT_LIST, OnSelChange)
    ON_CONTROL(LBN_DBLCLK, IDC_OBJECT_LIST, OnListDblClk)
    ON_CONTROL(EN_CHANGE, IDC_LEGEND, OnLegendChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_OBJECT_TYPE, OnTypeChange)
    ON_CONTROL(CBN_SELCHANGE, IDC_FILL_STYLE, OnFillStyleChange)
END_MESSAGE_MAP()

CGraphsetPage2::CGraphsetPage2(UINT idTemplate, CPlotPlane* plane, CPlotFigure* figure)
    : CGraphsetPageBase(idTemplate, "Objects", plane, figure)
{
}

BOOL CGraphsetPage2::OnInitDialog()
{
    // The base init runs first here: this page fills its controls directly instead of exchanging
    // members.
    CPropertyPage::OnInitDialog();
    HWND self = m_hWnd;
    // Attaches the member controls to the template's items so that their selection helpers work on
    // them.
    m_lineStyle.SubclassDlgItem(IDC_LINE_STYLE, this);
    m_lineWidth.SubclassDlgItem(IDC_LINE_WIDTH, this);
    m_pointStyle.SubclassDlgItem(IDC_POINT_STYLE, this);
    m_fillStyle.SubclassDlgItem(IDC_FILL_STYLE, this);
    m_color.SubclassDlgItem(IDC_OBJECT_COLOR, this);
    m_fillColor.SubclassDlgItem(IDC_FILL_COLOR, this);
    HWND type = ::GetDlgItem(self, IDC_OBJECT_TYPE);
    // The string order makes the combo index the object kind: 0 points, 1 line, 2 region, 3
    // vector. LoadObject, StoreObject and OnTypeChange rely on it.
    for (const char* s : {"Points", "Line", "Region", "Vector"}) ::SendMessage(type, CB_ADDSTRING, 0, (LPARAM)s);
    ::SendMessage(::GetDlgItem(self, IDC_LEGEND), EM_LIMITTEXT, 40, 0);

    HWND list = ::GetDlgItem(self, IDC_OBJECT_LIST);
    if (PlaneAlive()) {
        NoRedraw quiet(list);
        for (const auto& o : m_plane->objects) {
            // Each item's data is the object pointer, checked with ObjectAlive wherever it is read
            // back; a failed add stops the filling.
            const int at = (int)::SendMessage(list, LB_ADDSTRING, 0, (LPARAM)o->legend.c_str());
            if (at < 0) break;
            ::SendMessage(list, LB_SETITEMDATA, (WPARAM)at, (LPARAM)o.get());
            ::SendMessage(list, LB_SETCHECK, (WPARAM)at, o->inLegend ? 1 : 0);
        }
    }
    // Counted from the list, not the plane, so a dead plane or a failed first add leaves the
    // controls disabled.
    if (::SendMessage(list, LB_GETCOUNT, 0, 0) > 0) {
        ::SendMessage(list, LB_SETCURSEL, 0, 0);
        // m_current is the object the controls show; StoreObject writes the controls back to it on
        // a selection change and on Apply.
        m_current = reinterpret_cast<CGraphObject*>(::SendMessage(list, LB_GETITEMDATA, 0, 0));
        LoadObject(m_current);
    } else {
        EnableControls(false);
    }
    SetModified(FALSE);
    return TRUE;
}

void CGraphsetPage2::EnableControls(bool any)
{
    for (int id : {IDC_LEGEND, IDC_OBJECT_TYPE, IDC_LINE_STYLE, IDC_OBJECT_COLOR, IDC_POINT_STYLE, IDC_LINE_WIDTH,
                   IDC_FILL_STYLE, IDC_FILL_COLOR, IDC_SHOW_COORDS})
        Enable(m_hWnd, id, any);
}

void CGraphsetPage2::LoadObject(CGraphObject* o)
{
    // A null or dead object leaves the controls as they were.
    if (!ObjectAlive(o)) return;
    HWND self = m_hWnd;
    // The flag makes OnLegendChange ignore the EN_CHANGE that setting the legend text raises, so
    // loading does not rebuild the list item.
    m_loading = true;
    SetDlgItemText(IDC_LEGEND, o->legend);
    // Kind 4 is shown as Line; kinds above 3 other than 4 show no selection, e.g. 4 gives index 1
    // and 7 gives -1.
    const int kind = o->kind == 4 ? 1 : o->kind;
    ::SendMessage(::GetDlgItem(self, IDC_OBJECT_TYPE), CB_SETCURSEL, (WPARAM)(kind <= 3 ? kind : -1), 0);
    SelectItemData(m_lineStyle, o->penStyle);
    SelectIndex(m_pointStyle, o->marker);
    SelectIndex(m_lineWidth, o->penWidth);
    m_color.SetSelectedColor(o->color);
    m_fillColor.SetSelectedColor(o->fillColor);
    m_fillStyle.SelectByData(o->fillStyle);
    SetChecked(self, IDC_SHOW_COORDS, o->markerAux != 0);
    m_loading = false;
    // Fill controls apply only to regions, and the fill colour stays off for fill style -2, the
    // value OnFillStyleChange also tests.
    const bool region = o->kind == 2;
    Enable(self, IDC_FILL_STYLE, region);
    Enable(self, IDC_FILL_COLOR, region && o->fillStyle != -2);
}

void CGraphsetPage2::StoreObject(CGraphObject* o)
{
    // The object may have gone from the plane since it was chosen.
    if (!ObjectAlive(o)) return;
    HWND self = m_hWnd;
    o->legend = GetDlgItemText(IDC_LEGEND);
    // The legend check follows the text: an empty legend takes the object out of the legend,
    // whatever the list's check shows.
    o->inLegend = o->legend.empty() ? 0 : 1;
    // A combo with no selection leaves its field as it was: a value from a
    // file that the list does not hold stays intact.
    const int type = (int)::SendMessage(::GetDlgItem(self, IDC_OBJECT_TYPE), CB_GETCURSEL, 0, 0);
    // A kind 4 object still shown as Line keeps kind 4, because LoadObject displayed it that way;
    // any other choice overwrites it.
    if (type >= 0 && !(o->kind == 4 && type == 1)) o->kind = (uint8_t)type;
    if (m_lineStyle.GetCurSel() >= 0) o->penStyle = m_lineStyle.GetSelectedStyle();
    // Point style and line width are stored as the combo index itself, as SelectIndex shows them.
    if (m_pointStyle.GetCurSel() >= 0) o->marker = (uint8_t)m_pointStyle.GetCurSel();
    if (m_lineWidth.GetCurSel() >= 0) o->penWidth = m_lineWidth.GetCurSel();
    if (m_color.GetCurSel() >= 0) o->color = m_color.GetSelectedColor();
    if (m_fillColor.GetCurSel() >= 0) o->fillColor = m_fillColor.GetSelectedColor();
    const int fill = m_fillStyle.GetCurSel();
    // Fill style is the selected item's data, not its index, narrowed to 16 bits.
    if (fill >= 0) o->fillStyle = (int16_t)(LONG_PTR)m_fillStyle.GetItemData(fill);
    o->markerAux = Checked(self, IDC_SHOW_COORDS) ? 1 : 0;
}

void CGraphsetPage2::OnSelChange()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_OBJECT_LIST);
    // The previous object is stored before switching, so edits survive moving between items; no
    // selection leaves m_current null, which LoadObject ignores.
    StoreObject(m_current);
    const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
    m_current = sel >= 0 ? reinterpret_cast<CGraphObject*>(::SendMessage(list, LB_GETITEMDATA, (WPARAM)sel, 0)) : nullptr;
    LoadObject(m_current);
}

void CGraphsetPage2::OnListDblClk()
{
    HWND list = ::GetDlgItem(m_hWnd, IDC_OBJECT_LIST);
    const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
    // Opens the points dialog for the double-clicked object only while it is alive; nothing comes
    // back from it.
    if (sel < 0) return;
    auto* o = reinterpret_cast<CGraphObject*>(::SendMessage(list, LB_GETITEMDATA, (WPARAM)sel, 0));
    if (!ObjectAlive(o)) return;
    CPointsDlg dlg(this);
    dlg.DoModal(o);
}

void CGraphsetPage2::OnLegendChange()
{
    // The list item's text can change only by delete and re-insert at the same index, so its data
    // and check are saved first and restored afterwards.
    if (m_loading) return;
    HWND list = ::GetDlgItem(m_hWnd, IDC_OBJECT_LIST);
    const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
    if (sel < 0) return;
    const std::string text = GetDlgItemText(IDC_LEGEND);
    const LRESULT data = ::SendMessage(list, LB_GETITEMDATA, (WPARAM)sel, 0);
    const LRESULT check = ::SendMessage(list, LB_GETCHECK, (WPARAM)sel, 0);
    // If the insert fails the item stays deleted, and redraw still resumes when quiet goes out of
    // scope.
    NoRedraw quiet(list);
    ::SendMessage(list, LB_DELETESTRING, (WPARAM)sel, 0);
    const LRESULT at = ::SendMessage(list, LB_INSERTSTRING, (WPARAM)sel, (LPARAM)text.c_str());
    if (at < 0) return;
    ::SendMessage(list, LB_SETITEMDATA, (WPARAM)at, data);
    ::SendMessage(list, LB_SETCHECK, (WPARAM)at, check);
    ::SendMessage(list, LB_SETCURSEL, (WPARAM)at, 0);
}

void CGraphsetPage2::OnTypeChange()
{
    // Index 2 is Region; unlike LoadObject, this enables the fill colour whatever the fill style.
    const bool region = ::SendMessage(::GetDlgItem(m_hWnd, IDC_OBJECT_TYPE), CB_GETCURSEL, 0, 0) == 2;
    Enable(m_hWnd, IDC_FILL_STYLE, region);
    Enable(m_hWnd, IDC_FILL_COLOR, region);
}

void CGraphsetPage2::OnFillStyleChange()
{
    const int sel = m_fillStyle.GetCurSel();
    // Disabled only when a selected item's data is -2; no selection leaves it enabled.
    Enable(m_hWnd, IDC_FILL_COLOR, !(sel >= 0 && (LONG_PTR)m_fillStyle.GetItemData(sel) == -2));
}

BOOL CGraphsetPage2::OnApply()
{
    // Only the current object is stored, then the plane rescales and the figure repaints; with no
    // object chosen, Apply changes nothing.
    if (m_current && ObjectAlive(m_current)) {
        StoreObject(m_current);
        m_plane->Rescale();
        RedrawPlane();
    }
    return CPropertyPage::OnApply();
}

// ---- "Labels" ----

BEGIN_MESSAGE_MAP(CGraphsetPage3, CPropertyPage)
    ON_BN_CLICKED(IDC_XLABEL_ON, OnXCheck)
    ON_BN_CLICKED(IDC_YLABEL_ON, OnYCheck)
    ON_CONTROL(EN_KILLFOCUS, IDC_XLABEL, OnXKillFocus)
    ON_CONTROL(EN_KILLFOCUS, IDC_YLABEL, OnYKillFocus)
    ON_BN_CLICKED(IDC_TITLE_FONT, OnTitleFont)
    ON_BN_CLICKED(IDC_AXIS_FONT, OnAxisFont)
    ON_BN_CLICKED(IDC_LEGEND_FONT, OnLegendFont)
END_MESSAGE_MAP()

CGraphsetPage3::CGraphsetPage3(UINT idTemplate, CPlotPlane* plane, CPlotFigure* figure)
    : CGraphsetPageBase(idTemplate, "Labels", plane, figure)
{
}

BOOL CGraphsetPage3::OnInitDialog()
{
    // The precision spin's 0..15 range and the edits' length limits match the checks in
    // DoDataExchange.
    HWND self = m_hWnd;
    ::SendMessage(::GetDlgItem(self, IDC_PRECISION_SPIN), UDM_SETBUDDY, (WPARAM)::GetDlgItem(self, IDC_PRECISION), 0);
    ::SendMessage(::GetDlgItem(self, IDC_PRECISION_SPIN), UDM_SETRANGE32, 0, 15);
    ::SendMessage(::GetDlgItem(self, IDC_TITLE), EM_LIMITTEXT, 255, 0);
    ::SendMessage(::GetDlgItem(self, IDC_XLABEL), EM_LIMITTEXT, 40, 0);
    ::SendMessage(::GetDlgItem(self, IDC_YLABEL), EM_LIMITTEXT, 40, 0);
    if (m_plane) {
        const CPlotPlane& p = *m_plane;
        m_titleFace = p.titleFont;
        m_titleSize = p.titleFontSize;
        m_axisFace = p.axisFont;
        m_axisSize = p.axisFontSize;
        m_legendFace = p.legendFont;
        m_legendSize = p.legendFontSize;
        m_title = p.title;
        m_xLabel = p.xLabel;
        m_yLabel = p.yLabel;
        // Positions beyond the radio groups (title above 2, legend above 4) become -1, no radio
        // checked, which makes OnApply keep the plane's value.
        m_titlePosition = p.titlePosition <= 2 ? p.titlePosition : -1;
        m_legendPosition = p.legendPosition <= 4 ? p.legendPosition : -1;
        // Reads the digits after the first two characters of the format OnApply writes, so "%.4g"
        // gives 4; a format of two characters or fewer gives 6.
        m_precision = p.numberFormat.size() > 2 ? std::atoi(p.numberFormat.c_str() + 2) : 6;
        m_xOn = !m_xLabel.empty();
        m_yOn = !m_yLabel.empty();
    }
    CPropertyPage::OnInitDialog();
    // Runs after data exchange so the edits follow the exchanged switch states.
    Enable(self, IDC_XLABEL, m_xOn != 0);
    Enable(self, IDC_YLABEL, m_yOn != 0);
    SetModified(FALSE);
    return TRUE;
}

void CGraphsetPage3::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TITLE, m_title);
    DDV_MaxChars(pDX, m_title, 255);
    DDX_Radio(pDX, IDC_TITLE_HIDE, m_titlePosition);
    DDX_Check(pDX, IDC_XLABEL_ON, m_xOn);
    DDX_Check(pDX, IDC_YLABEL_ON, m_yOn);
    DDX_Text(pDX, IDC_XLABEL, m_xLabel);
    DDV_MaxChars(pDX, m_xLabel, 40);
    DDX_Text(pDX, IDC_YLABEL, m_yLabel);
    DDV_MaxChars(pDX, m_yLabel, 40);
    DDX_Text(pDX, IDC_PRECISION, m_precision);
    DDV_MinMaxInt(pDX, m_precision, 0, 15);
    DDX_Radio(pDX, IDC_LEGEND_HIDE, m_legendPosition);
}

void CGraphsetPage3::LabelSwitch(int check, int edit, const char* letter)
{
    // Switching on replaces any text with the letter; switching off empties and disables the edit.
    const bool on = Checked(m_hWnd, check);
    Enable(m_hWnd, edit, on);
    SetDlgItemText(edit, on ? letter : "");
}

void CGraphsetPage3::LabelLeft(int check, int edit)
{
    // An edit left with text is kept; an empty one turns its switch off and is disabled.
    if (!GetDlgItemText(edit).empty()) return;
    SetChecked(m_hWnd, check, false);
    Enable(m_hWnd, edit, false);
}

void CGraphsetPage3::PickFont(std::string& face, int32_t& size)
{
    LOGFONT lf{};
    // Copies at most one byte less than the buffer; lf was zeroed, so a long face name still ends
    // in a terminator.
    std::strncpy(lf.lfFaceName, face.c_str(), sizeof lf.lfFaceName - 1);
    lf.lfHeight = size;
    lf.lfWeight = 300;
    CFontDialog dlg(&lf, CF_SCREENFONTS, this);
    // Cancel leaves the face, the size and the modified flag untouched.
    if (dlg.DoModal() != IDOK) return;
    // Stored as returned: a negative height is a character height.
    face = dlg.m_lf.lfFaceName;
    size = dlg.m_lf.lfHeight;
    // Needed because the font dialog raises no control notification that OnCommand watches.
    SetModified(TRUE);
}

BOOL CGraphsetPage3::OnApply()
{
    if (!PlaneAlive()) return CPropertyPage::OnApply();
    CPlotPlane& p = *m_plane;
    p.title = m_title;
    if (m_titlePosition >= 0) p.titlePosition = (uint8_t)m_titlePosition;
    // A label switched off is stored empty, which OnInitDialog reads back as switched off.
    p.xLabel = m_xOn ? m_xLabel : std::string();
    p.yLabel = m_yOn ? m_yLabel : std::string();
    p.titleFont = m_titleFace;
    p.titleFontSize = m_titleSize;
    p.axisFont = m_axisFace;
    p.axisFontSize = m_axisSize;
    p.legendFont = m_legendFace;
    p.legendFontSize = m_legendSize;
    if (m_legendPosition >= 0) p.legendPosition = (uint8_t)m_legendPosition;
    char format[16];
    // Precision 4 gives "%.4g"; DoDataExchange keeps it within 0..15, which fits the buffer.
    std::snprintf(format, sizeof format, "%%.%dg", m_precision);
    p.numberFormat = format;
    // The layout is recomputed before the repaint so new fonts and labels take their space.
    p.Resize(p.outerRect);
    RedrawPlane();
    return CPropertyPage::OnApply();
}

// ---- the sheet ----

CGraphSettingDlg::CGraphSettingDlg(CPlotPlane* plane, CPlotFigure* figure, CWnd* parent)
    : CPropertySheet("Properties", parent),
      m_page1(IDD_GRAPHSET_AXES, plane, figure),
      m_page2(IDD_GRAPHSET_OBJECTS, plane, figure),
      m_page3(IDD_GRAPHSET_LABELS, plane, figure)
{
    // The pages are members, so they live as long as the sheet; the add order sets the tab order.
    AddPage(&m_page1);
    AddPage(&m_page2);
    AddPage(&m_page3);
}

BOOL CGraphSettingDlg::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    SetDlgItemText(IDCANCEL, "&Cancel");
    return TRUE;
}

// ---- the points dialog ----

CPointsDlg::CPointsDlg(CWnd* parent) : CDialog(IDD_POINTS, parent) {}

// The object is held only for this modal run; the caller checks ObjectAlive before it.
INT_PTR CPointsDlg::DoModal(const CGraphObject* object)
{
    m_object = object;
    return CDialog::DoModal();
}

BOOL CPointsDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The wait cursor shows while the lists fill; the previous cursor is put back afterwards.
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    HWND all = ::GetDlgItem(m_hWnd, IDC_ALL_POINTS), screen = ::GetDlgItem(m_hWnd, IDC_SCREEN_POINTS);
    if (m_object) {
        {
            // The inner scope resumes the first list's redraw before the second list is filled.
            NoRedraw quiet(all);
            const Point2D* p = m_object->Points();
            // A null point array fills nothing, and each list stops at its first failed add.
            for (uint32_t i = 0; p && i < m_object->Count(); i++)
                if (::SendMessage(all, LB_ADDSTRING, 0, (LPARAM)PointsDlgLine(i, p[i].x, p[i].y).c_str()) < 0) break;
        }
        NoRedraw quiet(screen);
        // The second list shows the object's screen points, numbered from 0 like the first.
        const std::vector<POINT>& s = m_object->ScreenPoints();
        for (size_t i = 0; i < s.size(); i++)
            if (::SendMessage(screen, LB_ADDSTRING, 0, (LPARAM)PointsDlgLine(i, s[i].x, s[i].y).c_str()) < 0) break;
    }
    ::SetCursor(old);
    return TRUE;
}
