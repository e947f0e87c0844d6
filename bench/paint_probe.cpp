// Preloaded (LD_PRELOAD) by the benchmark into a Qt Widgets program: writes the
// monotonic time at which the first top-level window has been exposed and
// painted to the file that POS_PROBE_OUT names, then presses Esc in it unless
// POS_PROBE_KEEP is set (a batch run that must go on to its end).
// The same probe goes into every program timed, so its cost is on every side.
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

class Probe final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!armed_ && e->type() == QEvent::Expose && o->isWindowType()
            && static_cast<QWindow*>(o)->isTopLevel()) {
            armed_ = true;
            QPointer<QWindow> w = static_cast<QWindow*>(o);
            // Queued: runs once the expose event, and the painting it starts, is over.
            QMetaObject::invokeMethod(this, [this, w] { painted(w); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void painted(QWindow* w)
    {
        if (!w || !w->isExposed()) {
            armed_ = false;
            return;
        }
        const long long at = monotonicNs();
        if (const char* out = std::getenv("POS_PROBE_OUT")) {
            if (FILE* f = std::fopen(out, "w")) {
                std::fprintf(f, "%lld\n", at);
                std::fclose(f);
            }
        }
        if (std::getenv("POS_PROBE_KEEP"))
            return;
        QWidget* target = QApplication::focusWidget();
        if (!target)
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->windowHandle() == w)
                    target = t;
        if (!target)
            return;
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    }

    bool armed_ = false;
};

void installProbe()
{
    qApp->installEventFilter(new Probe(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
