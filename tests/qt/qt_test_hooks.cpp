// The display tests' requests to the display thread, over the display
// library's own (RunOnDisplayAndWait, QtFindWindow) and the Qt objects.
#include "qt_test_hooks.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <xcb/xcb.h>

#include "platform/backend/qt/qt_backend.h"
#include "platform/backend/qt/qt_internal.h"

// Returns the display window's native id for hwnd, or 0 when no window is found, it is hidden, or
// the wait times out.
unsigned long DisplayNativeId(HWND hwnd)
{
    // Shared so that a lambda run after the 5 s wait has given up still writes to memory it owns.
    auto id = std::make_shared<std::atomic<unsigned long>>(0);
    RunOnDisplayAndWait(
        [id, hwnd] {
            QWindow* w;
            auto keep = QtFindWindow(hwnd, &w);
            if (w && w->isVisible()) id->store((unsigned long)w->winId());
        },
        5000);
    return id->load();
}

void DisplayCommitText(HWND hwnd, const char* utf8)
{
    // Converted on the calling thread and captured by value, so the display thread works on its
    // own copy.
    const QString text = QString::fromUtf8(utf8);
    RunOnDisplayAndWait(
        [hwnd, text] {
            QWindow* w;
            auto keep = QtFindWindow(hwnd, &w);
            if (!w) return;
            // Carries only a commit string and is sent synchronously, so the window takes the text
            // as committed input-method text, with no key events.
            QInputMethodEvent e;
            e.setCommitString(text);
            QCoreApplication::sendEvent(w, &e);
        },
        5000);
}

bool DisplayCursorRect(HWND hwnd, RECT* out)
{
    auto answer = std::make_shared<std::pair<bool, RECT>>(false, RECT{});
    // On timeout *out is left as it was; if the window is missing, an empty RECT is written and
    // false is returned.
    if (!RunOnDisplayAndWait(
            [hwnd, answer] {
                QWindow* w;
                auto keep = QtFindWindow(hwnd, &w);
                if (!w) return;
                // One query asks for both properties; the window's handler fills in the values
                // read below.
                QInputMethodQueryEvent q(Qt::ImEnabled | Qt::ImCursorRectangle);
                QCoreApplication::sendEvent(w, &q);
                QRect r = q.value(Qt::ImCursorRectangle).toRect();
                // QRect is converted to an exclusive RECT: x 10 and width 2 give left 10 and right
                // 12.
                answer->second = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
                answer->first = q.value(Qt::ImEnabled).toBool();
            },
            5000))
        return false;
    *out = answer->second;
    return answer->first;
}

void DisplayDropUrls(HWND hwnd, int x, int y, const char* const* urls, int count)
{
    QList<QUrl> list;
    // The URL list is built before the hop and copied into the lambda.
    for (int i = 0; i < count; i++) list << QUrl(QString::fromUtf8(urls[i]));
    RunOnDisplayAndWait(
        [hwnd, x, y, list] {
            QWindow* w;
            auto keep = QtFindWindow(hwnd, &w);
            if (!w) return;
            // The mime data lives on the stack only as long as the synchronous send. No drag-enter
            // or drag-move is sent before the drop.
            QMimeData md;
            md.setUrls(list);
            QDropEvent e(QPointF(x, y), Qt::CopyAction, &md, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        },
        5000);
}

namespace {

// Watches the application for dialogs as they show, and accepts each as the
// test asked (display thread).
class CDialogAnswerer : public QObject {
public:
    using QObject::QObject;
    // The file to preselect in a file dialog; empty means none.
    std::string file;
    // The window closed on the first counted tick, before the dialog is accepted.
    HWND closeFirst = nullptr;
    // The gate: ticks are not counted while it reads false; null means no gate.
    const std::atomic<bool>* when = nullptr;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* d = qobject_cast<QDialog*>(object);
        // Only top-level dialogs on Show are handled, and each only once, so a dialog shown again
        // does not get a second timer.
        if (event->type() != QEvent::Show || !d || !d->isWindow() || d->property(kAnswered).toBool())
            return false;
        d->setProperty(kAnswered, true);
        // Now, before the name field has the keyboard: a file dialog leaves
        // a focused name field as the user typed it.
        if (auto* fd = qobject_cast<QFileDialog*>(d); fd && !file.empty()) fd->selectFile(QString::fromStdString(file));
        // The timer is parented to the dialog and the connection uses the dialog as its context,
        // so both go away with the dialog.
        auto* timer = new QTimer(d);
        auto ticks = std::make_shared<int>(0);
        const HWND close = closeFirst;
        const std::atomic<bool>* gate = when;
        // The first counted tick closes closeFirst, and the second accepts the dialog. With the
        // gate already open, acceptance comes about 40 ms after the show.
        QObject::connect(timer, &QTimer::timeout, d, [=] {
            if (gate && !gate->load()) return;
            if ((*ticks)++ == 0) {
                if (close) {
                    QWindow* w;
                    auto keep = QtFindWindow(close, &w);
                    if (w) w->close();
                }
                return;
            }
            timer->stop();
            d->done(QDialog::Accepted);
        });
        timer->start(20);
        // Returning false lets the Show event reach the dialog.
        return false;
    }

private:
    static constexpr const char* kAnswered = "veldraTestsAnswered";
};

// Becomes null if the answerer is destroyed, so the next request creates a new one.
QPointer<CDialogAnswerer> g_answerer;

}  // namespace

// The filter is installed once and stays in place; each call replaces its settings, and those
// settings then apply to every dialog shown afterwards. A null file becomes an empty string.
void AcceptNextDialogs(const char* file, HWND closeFirst, const std::atomic<bool>* when)
{
    const std::string f = file ? file : "";
    RunOnDisplayAndWait(
        [f, closeFirst, when] {
            if (!g_answerer) {
                g_answerer = new CDialogAnswerer(qApp);
                qApp->installEventFilter(g_answerer);
            }
            g_answerer->file = f;
            g_answerer->closeFirst = closeFirst;
            g_answerer->when = when;
        },
        5000);
}

namespace {

// Reads the Date Modified column of the next file dialog (display thread).
class CDateColumnReader : public QObject {
public:
    using QObject::QObject;
    // The minimum number of listed rows to wait for before reading.
    int rows = 0;
    DateColumnSeen* out = nullptr;

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* d = qobject_cast<QFileDialog*>(object);
        if (event->type() != QEvent::Show || !d || !out) return false;
        // Clears out, so only the first file dialog shown after a request is read.
        DateColumnSeen* seen = std::exchange(out, nullptr);
        const int want = rows;
        auto* timer = new QTimer(d);
        QObject::connect(timer, &QTimer::timeout, d, [=] {
            auto* tree = d->findChild<QTreeView*>("treeView");
            auto* model = d->findChild<QFileSystemModel*>();
            // Polls every 20 ms until the tree is visible and the model has loaded at least the
            // wanted number of rows.
            if (!tree || !model || !tree->isVisible() || model->rowCount(tree->rootIndex()) < want) return;
            timer->stop();
            // Column 3 is Date Modified in QFileSystemModel's column order.
            constexpr int kDate = 3;
            // The text a list item shows: elided in its cell's width less a
            // margin each side, as the style draws it, and only as far as
            // the list shows the cell.
            const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
            const int left = tree->header()->sectionViewportPosition(kDate);
            // The visible width: a 200-pixel column starting at 500 in a 640-pixel viewport gives
            // 140.
            seen->width = std::min(tree->columnWidth(kDate), tree->viewport()->width() - left);
            for (int r = 0; r < model->rowCount(tree->rootIndex()); r++) {
                const QString text = model->index(r, kDate, tree->rootIndex()).data().toString();
                seen->texts.push_back(text.toStdString());
                seen->drawn.push_back(
                    tree->fontMetrics().elidedText(text, Qt::ElideMiddle, seen->width - 2 * margin).toStdString());
            }
            // Rejecting closes the dialog once it has been read.
            d->reject();
        });
        timer->start(20);
        return false;
    }
};

QPointer<CDateColumnReader> g_dateReader;

}  // namespace

void SeeNextFileDialogDates(int rows, DateColumnSeen* out)
{
    RunOnDisplayAndWait(
        [rows, out] {
            if (!g_dateReader) {
                g_dateReader = new CDateColumnReader(qApp);
                qApp->installEventFilter(g_dateReader);
            }
            g_dateReader->rows = rows;
            g_dateReader->out = out;
        },
        5000);
}

bool DisplayWindowShot(HWND hwnd, const char* path, int* width, int* height)
{
    struct Shot {
        std::atomic<bool> ok{false};
        int width = 0, height = 0;
    };
    // Shared for the same reason as the grab below. The width and height reach the caller only on
    // success.
    auto shot = std::make_shared<Shot>();
    const QString file = QString::fromUtf8(path);
    const bool done = RunOnDisplayAndWait(
        [shot, file, hwnd] {
            QWindow* w;
            auto keep = QtFindWindow(hwnd, &w);
            QScreen* s = QGuiApplication::primaryScreen();
            if (!w || !s) return;
            // Grabbing by the window's id captures only that window's area.
            QPixmap pm = s->grabWindow(w->winId());
            shot->width = pm.width();
            shot->height = pm.height();
            shot->ok.store(pm.save(file, "PNG"));
        },
        10000);
    if (!done || !shot->ok.load()) return false;
    *width = shot->width;
    *height = shot->height;
    return true;
}

void DisplayClose(HWND hwnd)
{
    RunOnDisplayAndWait(
        [hwnd] {
            QWindow* w;
            auto keep = QtFindWindow(hwnd, &w);
            if (w) w->close();
        },
        5000);
}

// A grab that gave up waiting may still run later: it owns what it uses.
bool DisplayScreenshot(const char* path)
{
    // Stays valid even if the lambda runs after the wait has given up.
    auto ok = std::make_shared<std::atomic<bool>>(false);
    const QString file = QString::fromUtf8(path);
    const bool done = RunOnDisplayAndWait(
        [ok, file] {
            QScreen* s = QGuiApplication::primaryScreen();
            // Window id 0 grabs the whole primary screen.
            if (s) ok->store(s->grabWindow(0).save(file, "PNG"));
        },
        10000);
    return done && ok->load();
}

void DisplaySync()
{
    // Runs one round of event processing on the display thread, so events already queued there are
    // handled before this returns.
    RunOnDisplayAndWait([] { QCoreApplication::processEvents(); }, 5000);
}

void DisplayStall(int milliseconds)
{
    // Posted without waiting: the caller goes on at once, while the display thread sleeps and
    // handles no events for the given span.
    PostToDisplay([milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); });
}

long ServerPixel(int x, int y, bool* keeps)
{
    int screenNumber = 0;
    // Opens its own connection to the X server named by the environment, so it reads the pixel the
    // server holds, not the display thread's view.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    long out = -1;
    if (!xcb_connection_has_error(c)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Advances to the screen number reported by xcb_connect.
        for (int i = 0; i < screenNumber && it.rem; i++) xcb_screen_next(&it);
        xcb_screen_t* screen = it.data;
        // Tells whether the screen offers backing store.
        if (keeps) *keeps = screen->backing_stores != XCB_BACKING_STORE_NOT_USEFUL;
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, (int16_t)x, (int16_t)y, 1, 1, ~0u), nullptr);
        // A 24-bit depth screen stores a pixel in 32 bits, blue first.
        if (r && xcb_get_image_data_length(r) >= 4) {
            uint32_t v;
            memcpy(&v, xcb_get_image_data(r), 4);
            // On a little-endian host, the bytes 33 22 11 00 give 0x112233. The result is -1 when
            // the connection or the image request fails.
            out = v & 0xFFFFFF;
        }
        // The reply is allocated by xcb and freed with free. A null reply is fine here.
        free(r);
    }
    xcb_disconnect(c);
    return out;
}
