#include "platgui/boxes.h"

#include "platgui/ansi.h"
#include "platgui/application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <dlfcn.h>
#include <xcb/xcb.h>

namespace platgui {
namespace {

// The few libxcb calls that asking the window manager takes, from the copy of
// the library that the toolkit has loaded; the program links no X library of
// its own, and off X these are never needed.
struct Xcb {
    decltype(&xcb_intern_atom) internAtom = nullptr;
    decltype(&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype(&xcb_get_property) getProperty = nullptr;
    decltype(&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype(&xcb_get_property_value) propertyValue = nullptr;
    decltype(&xcb_get_property_value_length) propertyBytes = nullptr;
    decltype(&xcb_get_geometry) getGeometry = nullptr;
    decltype(&xcb_get_geometry_reply) getGeometryReply = nullptr;
    decltype(&xcb_send_event) sendEvent = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    // Null when the library is not in the process.
    static const Xcb* get()
    {
        static const std::optional<Xcb> xcb = load();
        return xcb ? &*xcb : nullptr;
    }

private:
    template <class F> static bool take(F& f, const char* name)
    {
        f = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
        return f != nullptr;
    }
    static std::optional<Xcb> load()
    {
        Xcb x;
        if (take(x.internAtom, "xcb_intern_atom") && take(x.internAtomReply, "xcb_intern_atom_reply")
            && take(x.getProperty, "xcb_get_property") && take(x.getPropertyReply, "xcb_get_property_reply")
            && take(x.propertyValue, "xcb_get_property_value")
            && take(x.propertyBytes, "xcb_get_property_value_length") && take(x.getGeometry, "xcb_get_geometry")
            && take(x.getGeometryReply, "xcb_get_geometry_reply") && take(x.sendEvent, "xcb_send_event")
            && take(x.flush, "xcb_flush"))
            return x;
        return std::nullopt;
    }
};

// libxcb's replies are the caller's to free().
struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

// The window manager of an X display, as one window sees it.
class WindowManager {
public:
    WindowManager(const Xcb& x, xcb_connection_t* c, xcb_window_t window) : x_(x), c_(c), window_(window)
    {
        if (Reply<xcb_get_geometry_reply_t> g{x_.getGeometryReply(c_, x_.getGeometry(c_, window_), nullptr)})
            root_ = g->root;
    }

    // The frame's widths around the window (_NET_FRAME_EXTENTS), in X pixels,
    // once the window manager has set them.
    std::optional<QMargins> frame()
    {
        Reply<xcb_get_property_reply_t> r{x_.getPropertyReply(
            c_, x_.getProperty(c_, 0, window_, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4), nullptr)};
        if (!r || r->format != 32 || x_.propertyBytes(r.get()) != 4 * 4)
            return std::nullopt;
        const auto* v = static_cast<const uint32_t*>(x_.propertyValue(r.get()));
        // left, right, top, bottom
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    }

    // Whether a window manager runs that names what it supports and this
    // among them (_NET_SUPPORTED on the root window).
    bool supports(const char* name)
    {
        if (!root_)
            return false;
        const xcb_atom_t wanted = atom(name);
        Reply<xcb_get_property_reply_t> r{x_.getPropertyReply(
            c_, x_.getProperty(c_, 0, root_, atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr)};
        if (!r || r->format != 32 || wanted == XCB_ATOM_NONE)
            return false;
        const auto* v = static_cast<const xcb_atom_t*>(x_.propertyValue(r.get()));
        const auto* end = v + x_.propertyBytes(r.get()) / 4;
        return std::find(v, end, wanted) != end;
    }

    // Asks the window manager to set the frame it would give the window,
    // which is not mapped yet.
    void requestFrame()
    {
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window_;
        e.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        x_.sendEvent(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                     reinterpret_cast<const char*>(&e));
        x_.flush(c_);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> r{x_.internAtomReply(
            c_, x_.internAtom(c_, 0, uint16_t(std::strlen(name)), name), nullptr)};
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    const Xcb& x_;
    xcb_connection_t* c_;
    xcb_window_t window_;
    xcb_window_t root_ = 0;
};

// The frame that the window manager will draw around a window not mapped
// yet, in the toolkit's pixels: asked of the window manager and waited for a
// little (it answers within milliseconds). Nothing when the display is not X,
// no window manager there names its frames on request, or it does not answer.
std::optional<QMargins> frameBeforeMapping(QWindow* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const Xcb* xcb = Xcb::get();
    if (!x11 || !xcb || !x11->connection())
        return std::nullopt;
    WindowManager wm(*xcb, x11->connection(), xcb_window_t(window->winId()));
    if (!wm.supports("_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    wm.requestFrame();
    QElapsedTimer waited;
    waited.start();
    std::optional<QMargins> frame;
    while (!(frame = wm.frame()) && waited.elapsed() < 500)
        QThread::msleep(1);
    if (!frame)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatio();
    const auto scaled = [ratio](int v) { return int(std::lround(v / ratio)); };
    return QMargins(scaled(frame->left()), scaled(frame->top()), scaled(frame->right()), scaled(frame->bottom()));
}

// How wide a window must be for a window manager to show the whole caption
// in its title bar: the caption in the bold title font, then the window's
// icon and three buttons, each a square as high as the bar, and two squares
// more for the spaces between them and at the bar's ends.
int captionWidth(const QString& caption)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() + 6;
    return metrics.horizontalAdvance(caption) + 6 * bar;
}

// The system's message box, never narrower than its caption needs. The
// toolkit sizes it for its text and buttons, and gives the caption only its
// width in the plain font; the box is widened past that, its contents laid
// out as the toolkit lays them out.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        fitCaption();
        // No parent: centred on the screen the toolkit chose for it.
        if (!e->spontaneous())
            if (QScreen* s = screen())
                centreFrame(this, s->availableGeometry());
    }

    bool event(QEvent* e) override
    {
        const bool done = QMessageBox::event(e);
        // The toolkit sets the box's size again on each new layout.
        if (e->type() == QEvent::LayoutRequest)
            fitCaption();
        return done;
    }

private:
    void fitCaption()
    {
        const int need = captionWidth(windowTitle());
        if (!isVisible() || width() >= need)
            return;
        setFixedSize(need, height());
    }
};

} // namespace

void centreFrame(QWidget* window, const QRect& area)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    // Offscreen or with no window manager the frame is none, as the toolkit says.
    const QMargins frame = frameBeforeMapping(handle).value_or(handle->frameMargins());
    const QSize outer = window->size().grownBy(frame);
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    window->setGeometry(QRect(frameAt + QPoint(frame.left(), frame.top()), window->size()));
}

plat::DialogHook messageBoxHook()
{
    return [](plat::DialogKind kind, const std::string& utf8Text) {
        const auto icon = kind == plat::DialogKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
        // No parent: the box centres itself on the screen and holds the whole application.
        Box box(icon, applicationTitle(), fromMessageText(utf8Text));
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        // The window the box interrupted gets the activation back, also where
        // no window manager hands it back (a bare X server, offscreen).
        QPointer<QWidget> interrupted = QApplication::activeWindow();
        box.exec();
        if (interrupted)
            interrupted->activateWindow();
    };
}

} // namespace platgui
