// The clerk's road with the mouse on the real program: a real X server
// (Xvfb) with a window manager (openbox), keys and clicks sent by xdotool as
// a keyboard and a mouse send them. The date picker's calendar is dropped
// down with the mouse and closed by Esc or by picking a day, then the window
// is left by each road out.
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/wait.h>

#include "site.h"
#include "xsession.h"

using testsupport::Site;

class CalendarTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Site> site_;
    std::unique_ptr<testsupport::XSession> x_;
    QString display_, xdotool_;

    QProcessEnvironment xEnv() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.remove("QT_QPA_PLATFORM");
        return env;
    }

    // Runs xdotool; its standard output.
    QString xdo(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(xEnv());
        p.start(xdotool_, args);
        p.waitForFinished(15000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // The program's windows on screen: the main window, and the calendar
    // once it has dropped down.
    int shownWindows() { return xdo({"search", "--onlyvisible", "--class", "Pendrill"}).split('\n', Qt::SkipEmptyParts).size(); }

    QString mainWindow()
    {
        for (int tries = 0; tries < 150; ++tries) {
            const QString id = xdo({"search", "--onlyvisible", "--name", "^Contabilizar recibos$"});
            if (!id.isEmpty())
                return id.section('\n', 0, 0);
            QTest::qWait(100);
        }
        return {};
    }

    void type(const QString& text) { xdo({"type", "--delay", "20", text}); }
    void key(const QString& name) { xdo({"key", name}); }

private slots:
    void initTestCase()
    {
        try {
            xdotool_ = QString::fromStdString(testsupport::program("xdotool", "xdotool"));
            x_ = std::make_unique<testsupport::XSession>();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        display_ = QString::fromStdString(x_->display());
        site_ = std::make_unique<Site>();
    }

    void closingAfterTheCalendar_data()
    {
        QTest::addColumn<QString>("closeCalendar");
        QTest::addColumn<QString>("road");
        for (const char* close : {"Escape", "Return"}) {
            QTest::addRow("%s, then Esc", close) << close << "Esc";
            QTest::addRow("%s, then F2 posts", close) << close << "F2";
            QTest::addRow("%s, then SIGTERM", close) << close << "SIGTERM";
        }
    }

    void closingAfterTheCalendar()
    {
        QFETCH(QString, closeCalendar);
        QFETCH(QString, road);
        site_->addReceipts("01", 3);
        const auto before = site_->books("01");

        QProcess p;
        QProcessEnvironment env = xEnv();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("POS_REGISTRY_FILE", QString::fromStdString(site_->hive()));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(PENDRILL_PATH), {});
        QVERIFY(p.waitForStarted());
        const QString window = mainWindow();
        QVERIFY2(!window.isEmpty(), "the window never showed");
        xdo({"windowactivate", "--sync", window});

        // The second server, then user, password and company; Tab out of
        // the company box connects.
        key("Down");
        for (const QString& text : {QStringLiteral("SYSDBA"), QStringLiteral("clave"), QStringLiteral("01")}) {
            key("Tab");
            type(text);
        }
        key("Tab");

        // The picker's drop-down arrow, at the right end of the picker
        // (left 48, top 16, 89 × 21 in the "Parámetros " group box at row 162);
        // it takes a click once the connect step has enabled the picker.
        for (int tries = 0; tries < 100 && shownWindows() < 2; ++tries) {
            xdo({"mousemove", "--window", window, "129", "188", "click", "1"});
            QTest::qWait(200);
        }
        QCOMPARE(shownWindows(), 2);
        // Esc closes the calendar alone, or Enter picks the day it opened on,
        // today, and closes it; the window stays.
        key(closeCalendar);
        QTRY_COMPARE(shownWindows(), 1);
        QTest::qWait(300);
        QCOMPARE(p.state(), QProcess::Running);

        if (road == "Esc")
            key("Escape");
        else if (road == "F2")
            key("F2");
        else
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(60000));

        if (road == "SIGTERM") {
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QCOMPARE(p.exitCode(), SIGTERM);
            QCOMPARE(site_->books("01"), before);
        } else {
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
            QCOMPARE(site_->books("01"), road == "F2" ? before.posted('O') : before);
        }
    }
};

QTEST_GUILESS_MAIN(CalendarTest)
#include "calendar_test.moc"
