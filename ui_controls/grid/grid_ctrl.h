/*
 * Declares a grid window that keeps its cells as a vector of CDataGridRow pointers, each row a
 * vector of cell pointers, with row heights and column widths in parallel vectors. Mouse and key
 * handlers move m_pointerState between idle, sizing, pending and selecting states, growing the
 * selection from m_anchorCell to the cell under the pointer and keeping it in m_selectedCells
 * keyed by (row, column). Typed, cut, pasted and command edits pass through the parent's
 * label-edit notifications, which can veto them. In virtual mode m_dispInfo, m_virtualCell and the
 * data callback serve cell requests. Much of the state is public for cells and derived controls.
 */
#pragma once
// CDataGridCtrl: a table of stored or owner-supplied (virtual) cells with
// fixed header rows and columns. It sizes, sorts, paints double-buffered,
// scrolls by whole rows and columns and prints page by page.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/afx/cmd_ui.h"
#include "platform/afx/ole_data.h"
#include "platform/afx/print_info.h"
#include "platform/afx/wnd.h"
#include "ui_controls/grid/grid_cell.h"
#include "ui_controls/grid/grid_companions.h"

#define GRIDCTRL_CLASSNAME "MFCDataGridCtrl"

class CDataGridRow {
public:
    std::vector<CDataGridCellBase*> cells;
};

class CDataGridCtrl : public CWnd {
    DECLARE_DYNCREATE(CDataGridCtrl)
public:
    CDataGridCtrl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0);
    ~CDataGridCtrl() override;

    static BOOL RegisterGridClass();
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VISIBLE);
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    void PreSubclassWindow() override;
    BOOL SetupWindow();

    // ---- counts and cells ----
    int GetRowCount() const { return m_rowCount; }
    int GetColumnCount() const { return m_columnCount; }
    int GetFixedRowCount() const { return m_fixedRowCount; }
    int GetFixedColumnCount() const { return m_fixedColumnCount; }
    BOOL SetRowCount(int n);
    BOOL SetColumnCount(int n);
    BOOL SetFixedRowCount(int n);
    BOOL SetFixedColumnCount(int n);
    BOOL DeleteAllCells();

    CDataGridCellBase* GetCell(int row, int col) const;
    virtual CDataGridCellBase* CreateCell(int row, int col);
    virtual void DestroyCell(int row, int col);
    CDataGridDefaultCell* GetDefaultCell(BOOL fixedRow, BOOL fixedCol) const;
    BOOL SetCellType(const CRuntimeClass* cls);

    // Fixed rows and columns count too, so a header cell such as (0, 0) passes whenever the grid
    // has one row and one column; code that must stay in the body also tests the fixed counts, as
    // the selection and key handlers do.
    BOOL IsValid(int row, int col) const { return row >= 0 && row < m_rowCount && col >= 0 && col < m_columnCount; }
    BOOL IsValid(const CDataGridCellPos& c) const { return IsValid(c.row, c.col); }
    BOOL IsValid(const CDataGridCellRange& r) const;

    BOOL SetCellText(int row, int col, const char* text);
    const char* GetCellText(int row, int col) const;
    BOOL SetCellState(int row, int col, DWORD state);
    DWORD GetCellState(int row, int col) const;
    BOOL SetCellBackColor(int row, int col, COLORREF c);
    BOOL SetCellForeColor(int row, int col, COLORREF c);
    BOOL IsCellEditing(int row, int col) const;

    // ---- sizes ----
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    BOOL SetRowHeight(int row, int h);
    BOOL SetColumnWidth(int col, int w);
    int GetFixedRowHeight() const;
    int GetFixedColumnWidth() const;
    long GetTotalHeight() const;
    long GetTotalWidth() const;
    BOOL AutoSizeColumn(int col, int scope = 0, BOOL resetScroll = TRUE);
    BOOL AutoSizeRow(int row, BOOL resetScroll = TRUE);

    // ---- virtual mode ----
    void SetVirtualMode(BOOL on);
    BOOL GetVirtualMode() const { return m_virtualMode; }
    void SetCallbackFunc(GridCellDataCallback cb, LPARAM context)
    {
        m_cellDataCallback = cb;
        m_callbackContext = context;
    }

    // ---- sorting ----
    void SetSortColumn(int col);
    int GetSortColumn() const { return m_sortedColumn; }
    BOOL GetSortAscending() const { return m_sortAscending; }
    void SetCompareFunction(GridCompareFunc f) { m_compareFunc = f; }
    BOOL SortByText(int col, BOOL ascending, LPARAM value = 0);
    BOOL SortByFunction(GridCompareFunc compare, int col, BOOL ascending, LPARAM value = 0);
    BOOL SortRowRange(GridCompareFunc compare, int col, BOOL ascending, LPARAM value, int low, int high);
    static int CompareCellTexts(LPARAM cell1, LPARAM cell2, LPARAM value);

    // ---- notifications ----
    LRESULT NotifyParent(int row, int col, int code);
    LRESULT RequestCellData(GridDispInfo* info);
    LRESULT SendCacheHint(const CDataGridCellRange& range = CDataGridCellRange());

    // ---- selection and focus (the parts the core needs) ----
    CDataGridCellPos GetFocusCell() const { return m_focusCell; }
    // The input handlers call it with (-1, -1) to leave no cell focused, as a header press does,
    // and OnRButtonUp does so before focusing the pressed cell.
    void MoveFocus(int row, int col);
    void SetRangeSelection(const CDataGridCellRange& range, BOOL keepPrevious = FALSE, BOOL redraw = TRUE);
    void ClearSelection();
    CDataGridCellRange GetSelectionBounds() const;
    // Counts the entries of m_selectedCells, which is what enables Copy and Cut.
    int GetSelectedCount() const { return (int)m_selectedCells.size(); }
    // Does nothing unless m_editable; otherwise empties each selected cell through EditCellText,
    // so the parent and each cell may refuse, and both Delete and Cut end here.
    virtual void ClearSelectedCells();
    void SelectEveryCell();
    void SelectColumnRange(const CDataGridCellPos& cell, BOOL force, BOOL select);
    void SelectRowRange(const CDataGridCellPos& cell, BOOL force, BOOL select);
    void SelectCellRange(const CDataGridCellPos& cell, BOOL force, BOOL select);
    void ExtendSelection(const CDataGridCellPos& cell);
    // Sets one cell's text as if typed: the parent's begin and end label-edit replies and
    // IsEditAcceptable can each refuse it, and refused text is put back.
    void EditCellText(int row, int col, const char* text);

    // ---- clipboard ----
    virtual COleDataSource* CopyTextToClipboard(COleDataSource* source = nullptr);
    // Writes tab- or comma-separated fields of newline-separated lines from (row, col) onward,
    // skipping hidden rows and columns and dropping whatever runs past the last row or column.
    virtual BOOL PasteTextFromClipboard(int row, int col, COleDataObject* data, BOOL selectPasted = TRUE);
    virtual void OnEditCut();
    virtual void OnEditCopy();
    virtual void OnEditPaste();
    virtual void OnEditSelectAll();
    void OnUpdateEditCopy(CCmdUI* ui);
    void OnUpdateEditCut(CCmdUI* ui);
    void OnUpdateEditPaste(CCmdUI* ui);
    void OnUpdateEditSelectAll(CCmdUI* ui);

    // ---- drag and drop ----
    virtual void BeginTextDrag();
    virtual DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, POINT p);
    virtual DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, POINT p);
    virtual void OnDragLeave();
    virtual BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, POINT p);
    CDataGridOleDropTarget m_oleDropTarget;
    // Hidden on each key press and before an edit begins; shown over a hovered cell with that
    // cell's text while no button is down.
    CDataGridTitleTip m_tipWindow;

    // ---- editing ----
    // Marks a character given to BeginEditCell as a navigation key that
    // continues editing (or F2's button code), not a typed code point.
    static constexpr UINT kEditKeyFlag = kGridEditKeyFlag;
    // Opens an editor only on a valid, editable cell that can be scrolled into view and whose
    // parent does not veto; the character, with or without kEditKeyFlag, decides where the edit
    // box puts its caret.
    virtual void BeginEditCell(int row, int col, POINT point, UINT character);
    // Keeps the new text only if it differs, the cell accepts it and the parent's end notification
    // is not negative; the cell hears OnEditFinished in every case.
    virtual void ApplyCellEdit(int row, int col, const char* text);
    virtual BOOL IsEditAcceptable(int row, int col, const char* text);

    // ---- small cell queries ----
    void SetModified(BOOL modified = TRUE, int row = -1, int col = -1);
    BOOL IsModified() const { return m_modified; }
    void Refresh();
    BOOL RedrawCell(int row, int col, CDC* dc = nullptr);
    BOOL IsCellEditable(int row, int col) const;
    BOOL IsCellSelected(int row, int col) const;
    BOOL IsCellVisible(int row, int col);
    BOOL EnsureVisible(int row, int col);
    // Ends an open edit on the focus cell before a press or right-click acts, so its text is
    // applied first.
    virtual void FinishFocusEdit();
    // A press in a fixed column outside the fixed rows, and in a fixed row.
    virtual void OnRowHeaderPress(const CDataGridCellPos& cell);
    // With m_headerClickSorts a press sorts by that column's text, ascending for a new column and
    // reversing on a repeated one; with m_columnHeaderSelects it then selects the column, or every
    // cell when pressed in the corner.
    virtual void OnColumnHeaderPress(const CDataGridCellPos& cell);

    // ---- geometry and painting ----
    CDataGridCellPos GetTopLeftScrollCell(BOOL force = FALSE);
    CDataGridCellRange GetVisibleScrollRange(RECT* out = nullptr);
    BOOL GetCellTopLeft(int row, int col, POINT* p);
    BOOL GetCellRect(int row, int col, RECT* r);
    CDataGridCellPos CellFromPoint(POINT p, BOOL allowFixed = TRUE);
    // The point relative to the cell's top-left corner; (0, 0) when the cell
    // has no origin on the window.
    POINT CellRelativePoint(int row, int col, POINT p);
    BOOL IsOverRowBorder(POINT p);
    BOOL IsOverColumnBorder(POINT p);
    int GetScrollPosition(int bar, BOOL track = FALSE) const;
    int SetScrollPosition(int bar, int pos, BOOL redraw = TRUE);
    void ShowScrollBars(int bar, BOOL show);
    void UpdateScrollBars();
    void PaintBackground(CDC* dc);
    virtual void OnDraw(CDC* dc);
    BOOL RepaintCell(int row, int col, CDC* dc = nullptr);
    int GetMaxScrollX() const { return m_maxScrollX; }
    int GetMaxScrollY() const { return m_maxScrollY; }

    // ---- printing ----
    virtual void BeginPrinting(CDC* dc, CPrintInfo* info);
    virtual void PrintPage(CDC* dc, CPrintInfo* info);
    virtual void EndPrinting(CDC* dc, CPrintInfo* info);
    virtual void PrintCellRun(int firstCol, int endCol, int row, RECT* rect, CDC* dc, BOOL* firstCell);
    virtual void PrintFixedRows(CDC* dc, CPrintInfo* info);
    virtual void PrintHeader(CDC* dc, CPrintInfo* info);
    virtual void PrintFooter(CDC* dc, CPrintInfo* info);
    virtual void PrintFixedColumns(CDC* dc, CPrintInfo* info);
    virtual HIMAGELIST CreateDragImage(POINT* hotSpot);
    void SetPrintLayout(int header, int footer, int left, int right, int top, int bottom, int gap);
    int GetPrintPageCount() const { return m_printPageCount; }

    // ---- message handlers ----
    void OnPaint();
    BOOL OnEraseBkgnd(HDC dc);
    void OnHScroll(UINT code, UINT pos, HWND bar);
    void OnVScroll(UINT code, UINT pos, HWND bar);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnGetDlgCode(WPARAM, LPARAM);
    LRESULT OnSysColorChange(WPARAM, LPARAM);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    LRESULT OnSetFont(WPARAM, LPARAM);
    LRESULT OnGetFont(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    // An input method's character: starts an edit as a typed one does.
    void OnImeChar(UINT ch, UINT flags);
    // Unpacks the message for OnImeChar and reports it handled.
    LRESULT OnImeCharMsg(WPARAM w, LPARAM l)
    {
        OnImeChar((UINT)w, (UINT)l);
        return 0;
    }
    // Receives the edit box's GVN_ENDLABELEDIT, applies its text, and for Tab or a key from PageUp
    // to Down moves the focus as that key would and opens the next cell's box.
    void OnEditBoxClosed(NMHDR* hdr, LRESULT* result);
    void OnLButtonDown(UINT flags, POINT p);
    void OnLButtonUp(UINT flags, POINT p);
    void OnMouseMove(UINT flags, POINT p);
    void OnTimer(UINT_PTR id);
    void OnLButtonDblClk(UINT flags, POINT p);
    void OnRButtonUp(UINT flags, POINT p);
    BOOL OnMouseWheel(UINT flags, short delta, POINT p);

    // ---- state the cells read (public as the cells and derived controls use them) ----
    COLORREF m_emptyAreaColor;
    COLORREF m_lineColor = 0xC0C0C0;
    COLORREF m_sysTextColor, m_sysWindowColor, m_sysFaceColor, m_sysShadowColor;
    COLORREF m_tipBackColor = CLR_DEFAULT, m_tipTextColor = CLR_DEFAULT;
    // In virtual mode EditCellText hands text straight to ApplyCellEdit, and a copy brackets its
    // reads with cache hints.
    BOOL m_virtualMode = FALSE;
    LPARAM m_callbackContext = 0;
    GridCellDataCallback m_cellDataCallback = nullptr;
    int m_linesShown = 3;
    // Cut, paste and Delete do nothing while this is false; copy still works.
    BOOL m_editable = TRUE;
    BOOL m_modified = FALSE;
    BOOL m_dragDropEnabled = FALSE;
    // Selections made by keys and body drags grow whole rows instead of cell rectangles.
    BOOL m_wholeRowSelection = FALSE;
    // Only together with m_wholeRowSelection: the row range shrinks to the single row under the
    // pointer rather than spanning from the anchor.
    BOOL m_selectOneRow = FALSE;
    // A column drag selects only the column under the pointer rather than every column from the
    // anchor.
    BOOL m_selectOneColumn = FALSE;
    BOOL m_drawingEnabled = TRUE;
    // When false, no range selection happens and Select All is disabled.
    BOOL m_selectionEnabled = TRUE;
    BOOL m_rowHeaderSelects = TRUE;
    BOOL m_columnHeaderSelects = TRUE;
    BOOL m_headerClickSorts = FALSE;
    // When true, a typed Tab does not open an edit box in OnChar.
    BOOL m_takesTabKey = TRUE;
    BOOL m_paintOffscreen = TRUE;
    BOOL m_showTitleTips = TRUE;
    int m_scrollBarsShown = 0;
    BOOL m_printTiled = FALSE;
    BOOL m_highlightFocusHeaders = TRUE;
    BOOL m_outlineFocusCell = TRUE;
    // Passed to AutoSizeColumn when a column border is double-clicked.
    int m_autoSizeScope = 3;
    HIMAGELIST m_imageList = nullptr;
    CDataGridCellPos m_focusCell;
    // The fixed end of a range: a plain press or an unshifted key move resets it, Shift keeps it
    // so the range grows from there, and ranges pull it out of the headers into the body.
    CDataGridCellPos m_anchorCell;
    CDataGridCellPos m_dropCell;
    // One of the Pointer values in the input handlers; 0 is idle, and key moves and typed
    // characters change selection or open edits only when idle.
    int m_pointerState = 0;
    // The cell under the last left press; a press on a sizing border rewrites it to the row or
    // column being sized, which the release then resizes.
    CDataGridCellPos m_pressCell;
    // A release at this point leaves the dragged size unchanged.
    POINT m_pressPoint{0, 0};
    POINT m_lastPointer{0, 0};
    BOOL m_leftButtonDown = FALSE;
    // While set, a dragged width (or, for the next field, height) may reach 0, else it stops at 1;
    // zero-size rows and columns are skipped by arrow keys, copy and paste.
    BOOL m_columnsMayHide = TRUE;
    BOOL m_rowsMayHide = TRUE;
    // Where the sizing band is drawn now (none: -1); erased exactly there.
    int m_bandPos = -1;
    // Timer id from SetTimer during a body drag; OnTimer scrolls while the pointer is past an
    // edge, and the release kills the timer and stores 0.
    UINT m_autoScrollTimer = 0;
    // Milliseconds between auto-scroll ticks.
    int m_autoScrollInterval = 25;
    // Pixels: a press or double-click this close to a cell's left or top edge counts as being on
    // the border of the previous visible column or row.
    int m_borderTolerance = 3;
    // Wheel scroll per 120 units of delta: this many line messages, e.g. 3 posts three SB_LINEUP
    // for one notch up; -1 scrolls a page per notch instead.
    int m_wheelLines = 3;
    BOOL m_sortAscending = TRUE;
    // The column last sorted by a header press (-1 when none); pressing it again flips
    // m_sortAscending.
    int m_sortedColumn = -1;
    GridCompareFunc m_compareFunc = nullptr;
    BOOL m_printInColor = TRUE;

protected:
    DECLARE_MESSAGE_MAP()

    void ResetDefaultCells();
    static int QueryWheelScrollLines();
    void SwapRows(int a, int b);
    // Drops selection keys outside the counts (after a shrink).
    void DropSelectionOutside();
    // Inverts a 2-pixel band across the client area, so a second call at the same position
    // restores the pixels.
    void InvertBand(int pos);
    // Ends a sizing drag: erases any band, frees the cursor clip and the capture, and returns to
    // idle.
    void EndSizing();

    int m_rowCount = 0, m_fixedRowCount = 0, m_columnCount = 0, m_fixedColumnCount = 0;
    std::vector<unsigned int> m_rowHeights, m_columnWidths;
    int m_maxScrollY = 0, m_maxScrollX = 0;
    const CRuntimeClass* m_cellClass;
    CDataGridDefaultCell m_defaultCell, m_defaultFixedColumnCell, m_defaultFixedRowCell, m_defaultCornerCell;
    std::vector<CDataGridRow*> m_cellRows;
    CDataGridCellPos m_topLeftCache;
    // Row-major: the order of edits and notifications over the selection is fixed.
    std::map<std::pair<int, int>, CDataGridCellPos> m_selectedCells, m_savedSelection;

    // Virtual mode's request record and shared cell, per grid.
    GridDispInfo m_dispInfo{};
    // The display cell that virtual-mode edits go through; EditCellText finishes its open edit
    // before applying text.
    std::unique_ptr<CDataGridCell> m_virtualCell;
    bool m_inSetup = false;
    bool m_inSize = false;
    bool m_dropTargetRegistered = false;

    // Printing.
    HFONT m_printFont = nullptr;
    int m_printHeaderLines = 2, m_printFooterLines = 2, m_printLeftChars = 4, m_printRightChars = 4;
    int m_printTopLines = 1, m_printBottomLines = 1, m_printGapLines = 1;
    SIZE m_printCharSize{0, 0}, m_printPaperSize{0, 0}, m_printLogicalPage{0, 0};
    int m_printBodyHeight = 0, m_printBodyWidth = 0, m_printPagesAcross = 1, m_printPageCount = 0;
    int m_pageFirstRow = 0, m_pageFirstColumn = 0;
};
