// The window and the boxes under a real window manager (openbox on Xvfb):
// where their outer frames stand and whether the title bar has room for the
// boxes' caption, read from the X server as the window manager left it.
// The boxes are the program's real ones, shown by this test's own
// application; the window is the real program's.
#include "plat/dialogs.h"
#include "platgui/application.h"
#include "xsession.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {
const QString kTitle = QStringLiteral("Contabilización ventas POS");

QString display;
QTemporaryDir* scratch = nullptr;
const testsupport::XSession* session = nullptr;

// Runs an X client on the display; its standard output.
QString x(const QString& program, const QStringList& args)
{
    std::vector<std::string> argv{program.toStdString()};
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    return QString::fromStdString(session->client(argv));
}

int number(const QString& text, const QString& label)
{
    const auto m = QRegularExpression(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A top-level window as the X server has it once the window manager has
// framed it: its own rectangle on the screen and the frame's around it.
struct Framed {
    QRect window;
    QRect frame;
};

// Waits until the window is mapped and framed, then reads it.
std::optional<Framed> framed(const QString& id)
{
    for (int tries = 0; tries < 100; ++tries) {
        const QString info = x("xwininfo", {"-id", id});
        const auto m = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
                           .match(x("xprop", {"-id", id, "_NET_FRAME_EXTENTS"}));
        if (info.contains(QLatin1String("IsViewable")) && m.hasMatch()) {
            const QRect w(number(info, "Absolute upper-left X"), number(info, "Absolute upper-left Y"),
                          number(info, "Width"), number(info, "Height"));
            const int left = m.captured(1).toInt(), right = m.captured(2).toInt();
            const int top = m.captured(3).toInt(), bottom = m.captured(4).toInt();
            return Framed{w, w.adjusted(-left, -top, right, bottom)};
        }
        QTest::qWait(50);
    }
    return std::nullopt;
}

QPointF screenCentre()
{
    const QString root = x("xwininfo", {"-root"});
    return QPointF(number(root, "Width") / 2.0, number(root, "Height") / 2.0);
}

// The caption's need as a title bar lays it out: the text in the bold title
// font, the window's icon and three buttons as squares as high as the bar,
// and the bar's spaces between and around them.
int captionNeed()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() + 6;
    return metrics.horizontalAdvance(kTitle) + 4 * bar + 2 * metrics.height();
}

QString describe(const QRect& r)
{
    return QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}
} // namespace

class WmTest : public QObject {
    Q_OBJECT

    // The box on screen, read once the window manager has framed it, then confirmed.
    std::optional<Framed> showBox(plat::DialogKind kind, const std::string& text)
    {
        std::optional<Framed> seen;
        bool looked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || looked)
                return;
            looked = true;
            seen = framed(QString::number(box->winId()));
            box->accept();
        });
        timer.start(20);
        if (kind == plat::DialogKind::Error)
            plat::ShowErrorBox(text);
        else
            plat::ShowMessage(text);
        return seen;
    }

private slots:
    // The message box and the error box: their frames centred on the screen,
    // and never too narrow for the caption, however short the text.
    void boxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("short message") << int(plat::DialogKind::Message) << "Listo.";
        QTest::newRow("short error") << int(plat::DialogKind::Error) << "Error.";
        QTest::newRow("long message")
            << int(plat::DialogKind::Message)
            << "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026\\Directorio";
        QTest::newRow("long error, wrapped")
            << int(plat::DialogKind::Error)
            << QString("Unable to complete network request to host \"nowhere\". ").repeated(4).trimmed();
    }
    void boxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        const std::optional<Framed> box = showBox(plat::DialogKind(kind), text.toStdString());
        QVERIFY2(box, "the box was not shown and framed");
        const QPointF centre = screenCentre();
        const QPointF frameCentre = QRectF(box->frame).center();
        QVERIFY2(qAbs(frameCentre.x() - centre.x()) <= 2 && qAbs(frameCentre.y() - centre.y()) <= 2,
                 qPrintable(QStringLiteral("frame %1, window %2").arg(describe(box->frame), describe(box->window))));
        QVERIFY2(box->window.width() >= captionNeed(),
                 qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(box->window.width()).arg(captionNeed())));
    }

    // The real program's window: its frame centred on the desktop, first time.
    void window()
    {
        QFile list(scratch->filePath("SERVIDORES.cfg"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("localhost:/srv\r\n");
        list.close();
        QFile hive(scratch->filePath("registry.reg"));
        QVERIFY(hive.open(QIODevice::WriteOnly));
        hive.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\""
                   + scratch->path().toUtf8() + "\"\r\n");
        hive.close();

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("POS_REGISTRY_FILE", hive.fileName());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(PENDRILL_PATH), {});
        QVERIFY(p.waitForStarted());
        QString id;
        for (int tries = 0; tries < 300 && id.isEmpty(); ++tries) {
            QTest::qWait(50);
            for (const QString& line : x("xwininfo", {"-root", "-tree"}).split('\n'))
                if (line.contains(QLatin1String("\"Contabilizar recibos\": (\"Pendrill\" \"Pendrill\")")))
                    id = line.trimmed().section(' ', 0, 0);
        }
        QVERIFY2(!id.isEmpty(), "the window did not show");
        const std::optional<Framed> window = framed(id);
        p.kill();
        p.waitForFinished();
        QVERIFY2(window, "the window was not framed");
        const QPointF centre = screenCentre();
        const QPointF frameCentre = QRectF(window->frame).center();
        QVERIFY2(qAbs(frameCentre.x() - centre.x()) <= 2 && qAbs(frameCentre.y() - centre.y()) <= 2,
                 qPrintable(QStringLiteral("frame %1, window %2").arg(describe(window->frame), describe(window->window))));
    }
};

// Xvfb and openbox start before the toolkit, which then opens their display.
int main(int argc, char** argv)
{
    std::unique_ptr<testsupport::XSession> x;
    try {
        testsupport::program("xwininfo", "x11-utils");
        x = std::make_unique<testsupport::XSession>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    QTemporaryDir dir;
    scratch = &dir;
    session = x.get();
    display = QString::fromStdString(x->display());
    qputenv("DISPLAY", display.toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    platgui::Application app(argc > 0 ? argv[0] : "wm_test");
    app.setTitle(kTitle);
    WmTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "wm_test.moc"
