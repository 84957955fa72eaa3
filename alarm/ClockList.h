#pragma once
// The reminder list of the main dialog: a report-view list without header
// whose 52-pixel rows it draws itself (alarm picture; task, repeat and time;
// edit and delete icons), with a hover colour and a 13-pixel scroll bar of
// its own from the scroll-bar skin in a strip it keeps at its right edge.
// Each row holds its reminder's key: the records live in the list, not
// behind the row's item data, so a rebuild while a dialog opened from a row
// is open leaves nothing dangling, and the owner finds rows by key.

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <vector>

#include "alarm/ClockListGeometry.h"
#include "alarm/ClockStore.h"
#include "framework/ControlWnd.h"
#include "framework/Handles.h"
#include "framework/skin/GdiPlusImage.h"

// What the icons of a row ask for.
class IClockListOwner {
public:
    virtual ~IClockListOwner() = default;
    // Opens the edit dialog for the reminder; false when cancelled or gone.
    virtual bool EditClock(unsigned key, stTimeItem& out) = 0;
    virtual void ConfirmDeleteClock(unsigned key, bool ask) = 0;
};

class CClockList : public CControlWnd {
public:
    CClockList() = default;
    ~CClockList() override;

    // The control with its styles, row height and three columns, as child
    // `id` of `parent`; `clockPicture` (58 x 162, three pictures) belongs to
    // the caller and outlives the list.
    BOOL Create(const RECT& rect, HWND parent, UINT id, IClockListOwner* owner, Gdiplus::Image* clockPicture);

    // Inserts the reminder as the first row; its index, or -1.
    int InsertClockRow(const stTimeItem& item);
    void DeleteAllClockRows();
    // The rows for the reminders, newest (last) on top.
    void SetClockRows(const std::vector<stTimeItem>& items);
    // Takes the new values into the reminder's row; false when it has none.
    bool UpdateClockRow(const stTimeItem& item);

    int GetRowCount() const;
    int FindRow(unsigned key) const;
    // The record of a row; null for none.
    const stTimeItem* RowItem(int row) const;
    // In list client coordinates.
    RECT RowRect(int row) const;
    ClockRowIcons RowIcons(int row) const;
    bool IsBarShown() const { return m_bBarShown; }
    int HotItem() const { return m_nHotItem; }
    // The bar strip and its thumb in window coordinates (the list has no border).
    RECT BarRect() const;
    ClockBarThumb Thumb() const;
    void DrawScrollBar();

protected:
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnReflectedNotify(NMHDR* header) override;

private:
    LRESULT OnCustomDraw(NMLVCUSTOMDRAW* draw);
    void DrawSubItem(HDC dc, int row, int column, const RECT& drawRect);
    void OnClick(POINT point);
    // True off the rows (the move stops here); over a row the control's own
    // hot tracking follows.
    bool OnMouseMove(POINT point);
    void OnMouseLeave();
    void OnNcCalcSize(NCCALCSIZE_PARAMS* params);
    bool OnBarPress(POINT windowPoint);
    void OnBarRelease(POINT point);
    void OnBarDrag(POINT point);
    void RedrawRow(int row);
    // The control's own scroll bars never show; ours follows its range.
    void RecalcBar();
    int CellLeft(int column) const;
    unsigned RowKey(int row) const;

    IClockListOwner* m_owner = nullptr;
    Gdiplus::Image* m_pImgClock = nullptr;
    ImagePtr m_pImgEdit;
    ImagePtr m_pImgDelete;
    UniqueBitmap m_barSkin;
    HIMAGELIST m_rowHeightImages = nullptr;
    std::map<unsigned, stTimeItem> m_rows;
    bool m_bThumbDrag = false;
    bool m_bBarShown = false;
    bool m_bThumbGrabbed = false;
    int m_nGrabOffset = 0;
    int m_nHotItem = -1;
    int m_nLastHotItem = -1;
    bool m_bTrackingLeave = false;
};
