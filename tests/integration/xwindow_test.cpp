// The real program on a real X server (Xvfb, no window manager): what the
// window and the message box put in their X properties, read back with
// xprop, as a taskbar or a window manager reads them.
#include <QDir>
#include <algorithm>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "xsession.h"

namespace {
const QString kTitle = QStringLiteral("Contabilización ventas POS");
} // namespace

class XWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::unique_ptr<testsupport::XSession> x_;
    QString display_;
    QString xprop_, xwininfo_;

    // Runs an X client on the display; its standard output, in UTF-8.
    QString x(const QString& program, const QStringList& args)
    {
        std::vector<std::string> argv{program.toStdString()};
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        return QString::fromStdString(x_->client(argv));
    }

    // The program's windows that are mapped on screen: those that carry its
    // class, waited for until `count` of them are there.
    QStringList programWindows(int count)
    {
        QStringList ids;
        for (int tries = 0; tries < 300 && ids.size() < count; ++tries) {
            QTest::qWait(100);
            ids.clear();
            const QStringList lines = x(xwininfo_, {"-root", "-tree"}).split('\n');
            for (const QString& line : lines)
                if (line.contains(QLatin1String("(\"Pendrill\" \"Pendrill\")")))
                    ids << line.trimmed().section(' ', 0, 0);
            ids.erase(std::remove_if(ids.begin(), ids.end(),
                                     [&](const QString& id) {
                                         return !x(xwininfo_, {"-id", id}).contains(QLatin1String("IsViewable"));
                                     }),
                      ids.end());
        }
        return ids;
    }

    // The text of a text property as xprop prints it, or "(missing)".
    QString property(const QString& id, const QString& name)
    {
        const QString out = x(xprop_, {"-id", id, "-notype", name}).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1 = \"(.*)\"$").arg(QRegularExpression::escape(name))).match(out);
        return m.hasMatch() ? m.captured(1) : QStringLiteral("(missing)");
    }

    void writeHive(bool withKey)
    {
        QFile hive(dir_.filePath("registry.reg"));
        QVERIFY(hive.open(QIODevice::WriteOnly));
        hive.write("REGEDIT4\r\n\r\n");
        if (withKey)
            hive.write("[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\""
                       + dir_.path().toUtf8() + "\"\r\n");
    }

    void startProgram(QProcess& p)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("POS_REGISTRY_FILE", dir_.filePath("registry.reg"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(PENDRILL_PATH), {});
        QVERIFY(p.waitForStarted());
    }

    static void stopProgram(QProcess& p)
    {
        p.kill();
        p.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        try {
            xprop_ = QString::fromStdString(testsupport::program("xprop", "x11-utils"));
            xwininfo_ = QString::fromStdString(testsupport::program("xwininfo", "x11-utils"));
            x_ = std::make_unique<testsupport::XSession>(testsupport::XSession::Bare);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        display_ = QString::fromStdString(x_->display());
        QFile list(dir_.filePath("SERVIDORES.cfg"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("localhost:/srv\r\n");
        list.close();
    }

    // The caption bar shows the window's caption alone; the application's
    // title is the window's icon text, the text of its taskbar entry.
    void windowCaptionAndIconText()
    {
        writeHive(true);
        QProcess p;
        startProgram(p);
        const QStringList ids = programWindows(1);
        QCOMPARE(ids.size(), 1);
        const QString id = ids.front();
        QCOMPARE(property(id, "_NET_WM_NAME"), QString("Contabilizar recibos"));
        QCOMPARE(property(id, "WM_NAME"), QString("Contabilizar recibos"));
        QCOMPARE(property(id, "_NET_WM_ICON_NAME"), kTitle);
        stopProgram(p);
    }

    // A box shown before the window (the registry key is missing) is
    // captioned with the application's title.
    void boxCaption()
    {
        writeHive(false);
        QProcess p;
        startProgram(p);
        const QStringList ids = programWindows(1);
        QCOMPARE(ids.size(), 1);
        QCOMPARE(property(ids.front(), "_NET_WM_NAME"), kTitle);
        QCOMPARE(property(ids.front(), "WM_NAME"), kTitle);
        stopProgram(p);
    }
};

QTEST_GUILESS_MAIN(XWindowTest)
#include "xwindow_test.moc"
