// Native file, colour and font dialogs and message boxes from QtWidgets, modal
// on the display thread over the owner's window while the caller waits.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_internal.h"
#include "platform/user/user.h"

namespace {

QWindow* OwnerWindow(HWND owner)
{
    QWindow* w = nullptr;
    if (owner) QtFindWindow(owner, &w);
    return w;
}

// The top-level window the dialog belongs to (the caller's thread sets it:
// an owner may be a control or a dialog's child).
HWND g_dialogTop = nullptr;

// Centred over its owner (the screen without one), and wholly on the
// owner's screen whatever the owner's size or place: a narrow plot window
// near the right edge would push a wide file dialog's buttons off it. The
// owner's place is the X server's: Qt may hold the origin for a window the
// manager framed (a settings sheet's box opened at the screen's corner).
void PlaceOver(QDialog& d, HWND)
{
    d.setWindowModality(Qt::ApplicationModal);
    d.winId();
    QWindow* o = OwnerWindow(g_dialogTop);
    if (o && d.windowHandle()) d.windowHandle()->setTransientParent(o);
    QScreen* screen = o && o->screen() ? o->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    d.adjustSize();
    const QSize s = d.size();
    const QRect work = screen->availableGeometry();
    QRect around = work;
    // The manager's frame around the dialog, taken to be the owner's.
    QMargins frame;
    if (o && !QtDesktopFrame(g_dialogTop, &around, &frame)) {
        around = o->frameGeometry();
        frame = o->frameMargins();
    }
    const int w = s.width() + frame.left() + frame.right(), h = s.height() + frame.top() + frame.bottom();
    int x = around.x() + (around.width() - w) / 2, y = around.y() + (around.height() - h) / 2;
    x = std::max(work.left(), std::min(x, work.x() + work.width() - w));
    y = std::max(work.top(), std::min(y, work.y() + work.height() - h));
    d.move(x, y);   // a window's position is its frame's
}

// The detail list shows each Date Modified text whole: Qt sizes the column
// for a short date, and a longer one (a month's name, seconds) lost its
// hour in the middle. The column takes its texts' width; the name column
// gives up what the list then lacks (names elide in the middle), down to a
// third of the list, and takes it back as the list grows; what is still
// missing widens the dialog, within the screen.
class CDateColumnFit : public QObject {
public:
    explicit CDateColumnFit(QTreeView* tree) : QObject(tree), m_tree(tree), m_name(tree->columnWidth(kName))
    {
        tree->viewport()->installEventFilter(this);
    }

    void Fit()
    {
        const QAbstractItemView* view = m_tree;   // its texts' width is public only there
        const int need = std::max(view->sizeHintForColumn(kDate), m_tree->header()->sectionSizeHint(kDate));
        if (m_tree->columnWidth(kDate) < need) m_tree->setColumnWidth(kDate, need);
        const int room = m_tree->viewport()->width();
        if (!m_tree->isVisible() || room <= 0) return;
        // The date column at its texts' width: the list stretches its last column over what is left.
        int others = m_tree->isColumnHidden(kDate) ? 0 : need;
        for (int column = kName + 1; column < kDate; column++)
            if (!m_tree->isColumnHidden(column)) others += m_tree->columnWidth(column);
        const int floor = std::min(m_name, room / 3);
        const int name = std::clamp(room - others, floor, m_name);
        if (name != m_tree->columnWidth(kName)) m_tree->setColumnWidth(kName, m_given = name);
        const int missing = name + others - room;
        QWidget* dialog = m_tree->window();
        const QScreen* screen = dialog->screen();
        if (missing <= 0 || !screen) return;
        const QRect work = screen->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        const int grow = std::min(missing, work.width() - frame.width());
        if (grow <= 0) return;
        dialog->resize(dialog->width() + grow, dialog->height());
        const int beyond = frame.x() + frame.width() + grow - (work.x() + work.width());
        if (beyond > 0) dialog->move(std::max(work.x(), frame.x() - beyond), frame.y());
    }

    // The dialog keeps its columns' widths for the next one: the name
    // column goes back to its own unless the user sized it meanwhile, so
    // that it does not narrow from one dialog to the next.
    void GiveBack()
    {
        if (m_given >= 0 && m_tree->columnWidth(kName) == m_given) m_tree->setColumnWidth(kName, m_name);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show) Fit();
        return false;
    }

private:
    static constexpr int kName = 0, kDate = 3;
    QTreeView* m_tree;
    int m_name;         // the name column's width as the dialog opened
    int m_given = -1;   // the width we gave it last
};

CDateColumnFit* FitDateColumn(QFileDialog& d)
{
    auto* tree = d.findChild<QTreeView*>("treeView");
    auto* model = d.findChild<QFileSystemModel*>();
    if (!tree || !model) return nullptr;
    auto* fit = new CDateColumnFit(tree);
    auto again = [fit] { fit->Fit(); };
    QObject::connect(model, &QFileSystemModel::rowsInserted, fit, again);
    QObject::connect(model, &QFileSystemModel::dataChanged, fit, again);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, fit, again);
    return fit;
}

int FileDialog(CNativeDialog& c)
{
    const bool save = c.kind == NativeDialogKind::SaveFile;
    QFileDialog d;
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    d.setWindowTitle(QString::fromUtf8(c.title.empty() ? (save ? "Save As" : "Open") : c.title.c_str()));
    d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(save ? QFileDialog::AnyFile : c.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!c.overwritePrompt) d.setOption(QFileDialog::DontConfirmOverwrite, true);
    QStringList filters;
    for (const std::string& f : c.filters) filters << QString::fromUtf8(f.c_str());
    if (!filters.isEmpty()) {
        d.setNameFilters(filters);
        if (c.filterIndex >= 0 && c.filterIndex < filters.size()) d.selectNameFilter(filters[c.filterIndex]);
    }
    if (!c.defaultExt.empty()) d.setDefaultSuffix(QString::fromUtf8(c.defaultExt.c_str()));
    if (!c.directory.empty()) d.setDirectory(QString::fromUtf8(c.directory.c_str()));
    if (!c.fileName.empty()) d.selectFile(QString::fromUtf8(c.fileName.c_str()));
    CDateColumnFit* fit = FitDateColumn(d);
    PlaceOver(d, c.owner);
    const int shown = d.exec();
    if (fit) fit->GiveBack();
    if (shown != QDialog::Accepted) return kNativeCancelled;
    c.files.clear();
    for (QString f : d.selectedFiles()) {
        // A saved name without an extension gets the default one.
        if (save && !c.defaultExt.empty() && QFileInfo(f).suffix().isEmpty())
            f += "." + QString::fromUtf8(c.defaultExt.c_str());
        c.files.push_back(f.toStdString());
    }
    c.filterIndex = (int)filters.indexOf(d.selectedNameFilter());
    return c.files.empty() ? kNativeCancelled : kNativeAccepted;
}

QColor ColorOf(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF RefOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

int ColorDialog(CNativeDialog& c)
{
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); i++) QColorDialog::setCustomColor(i, ColorOf(c.custom[i]));
    QColorDialog d(ColorOf(c.color));
    d.setOption(QColorDialog::DontUseNativeDialog, true);
    PlaceOver(d, c.owner);
    if (d.exec() != QDialog::Accepted) return kNativeCancelled;
    c.color = RefOf(d.selectedColor());
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); i++) c.custom[i] = RefOf(QColorDialog::customColor(i));
    return kNativeAccepted;
}

// LOGFONT heights are pixels at 96 dpi (negative: the character height);
// Qt's pixel sizes are the same logical pixels.
QFont FontOf(const LOGFONT& lf)
{
    QFont f(QString::fromUtf8(lf.lfFaceName));
    if (lf.lfHeight != 0) f.setPixelSize(std::max(1, (int)std::abs(lf.lfHeight)));
    // Regular or bold: a weight the family lacks (light, say) would leave the
    // dialog on an unrelated style of the list.
    f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    return f;
}

void LogFontOf(const QFont& f, LOGFONT* lf)
{
    int px = f.pixelSize() > 0 ? f.pixelSize() : (int)(f.pointSizeF() * 96.0 / 72.0 + 0.5);
    lf->lfHeight = -px;
    lf->lfWeight = f.weight();
    lf->lfItalic = f.italic();
    lf->lfUnderline = f.underline();
    lf->lfStrikeOut = f.strikeOut();
    QByteArray face = f.family().toUtf8();
    size_t n = std::min((size_t)face.size(), sizeof lf->lfFaceName - 1);
    memcpy(lf->lfFaceName, face.constData(), n);
    lf->lfFaceName[n] = 0;
}

int FontDialog(CNativeDialog& c)
{
    QFontDialog d(FontOf(c.font));
    d.setOption(QFontDialog::DontUseNativeDialog, true);
    PlaceOver(d, c.owner);
    if (d.exec() != QDialog::Accepted) return kNativeCancelled;
    LogFontOf(d.selectedFont(), &c.font);
    return kNativeAccepted;
}

int MessageBoxDialog(CNativeDialog& c)
{
    QMessageBox d;
    d.setWindowTitle(QString::fromUtf8(c.title.c_str()));
    d.setText(QString::fromUtf8(c.text.c_str()));
    switch (c.type & 0xF0u) {
    case MB_ICONERROR: d.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: d.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: d.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: d.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct B { QMessageBox::StandardButton b; int id; };
    std::vector<B> buttons;
    switch (c.type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_CANCELTRYCONTINUE:
        buttons = {{QMessageBox::Cancel, IDCANCEL}, {QMessageBox::Retry, IDTRYAGAIN}, {QMessageBox::Ignore, IDCONTINUE}};
        break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const B& b : buttons) all |= b.b;
    d.setStandardButtons(all);
    size_t def = ((c.type & MB_DEFMASK) >> 8);
    if (def < buttons.size()) d.setDefaultButton(buttons[def].b);
    PlaceOver(d, c.owner);
    d.exec();
    QAbstractButton* clicked = d.clickedButton();
    for (const B& b : buttons)
        if (clicked && d.standardButton(clicked) == b.b) return b.id;
    // Closed without a button: Cancel where there is one, else the only answer.
    for (const B& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : IDCANCEL;
}

}  // namespace

int RunQtDialog(CNativeDialog& c)
{
    // Its top-level owner is disabled meanwhile (a close click on it does nothing).
    HWND top = c.owner ? GetAncestor(c.owner, GA_ROOT) : nullptr;
    bool disabled = top && IsWindowEnabled(top);
    // Disabling takes the focus from a window inside the owner: it comes back
    // when the dialog ends, as it does after a modal dialog of ours.
    const HWND focus = GetFocus();
    if (disabled) EnableWindow(top, FALSE);
    int result = kNativeCancelled;
    RunOnDisplayAndWait(
        [&c, &result, top] {
            g_dialogTop = top;
            switch (c.kind) {
            case NativeDialogKind::OpenFile:
            case NativeDialogKind::SaveFile: result = FileDialog(c); break;
            case NativeDialogKind::Color: result = ColorDialog(c); break;
            case NativeDialogKind::Font: result = FontDialog(c); break;
            case NativeDialogKind::MessageBox: result = MessageBoxDialog(c); break;
            }
        },
        0xFFFFFFFFu);
    if (disabled && IsWindow(top)) EnableWindow(top, TRUE);
    // The desktop gives the keyboard back to its owner, not to whichever
    // window it would pick (the owner was disabled while the dialog showed).
    if (top && IsWindow(top))
        PostToDisplay([top] {
            // Keys released while the dialog had the keyboard (the Alt of
            // the Alt+letter that opened it) were never reported: they are up.
            ReleaseModifiersNotHeld(QGuiApplication::queryKeyboardModifiers(), top);
            if (QWindow* w = OwnerWindow(top)) w->requestActivate();
        });
    if (focus && IsWindow(focus) && !GetFocus() && IsWindowEnabled(focus)) SetFocus(focus);
    return result;
}
