// The form base's event machinery on a small window of its own.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "plat/dialogs.h"
#include "plat/exception.h"
#include "platgui/application.h"
#include "platgui/boxes.h"
#include "platgui/form.h"
#include "shown.h"
#include "platgui/layout_file.h"

namespace {

// Layout template that layout() fills in. %CREATE%, %KEY%, %CLICKEVENT% and %CLICK% are replaced
// before the file is written, so a test can bind any routine name to any event name. The
// properties marked stdset="0" name routines on the Probe. Only A has OnExit. Btn has Qt::NoFocus,
// so clicking it never moves the focus. The tab stops run A, B, C, D, which is the order the Tab
// and Backtab tests rely on.
const char* const kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>probe</class>
 <widget class="QWidget" name="probe">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>200</height></rect></property>
  <property name="OnCreate" stdset="0"><string>%CREATE%</string></property>
  <property name="OnActivate" stdset="0"><string>Activated</string></property>
  <property name="OnClose" stdset="0"><string>Closed</string></property>
  <property name="OnKeyDown" stdset="0"><string>%KEY%</string></property>
  <widget class="QLineEdit" name="A">
   <property name="geometry"><rect><x>10</x><y>10</y><width>100</width><height>21</height></rect></property>
   <property name="OnExit" stdset="0"><string>Left</string></property>
  </widget>
  <widget class="QLineEdit" name="B">
   <property name="geometry"><rect><x>10</x><y>40</y><width>100</width><height>21</height></rect></property>
  </widget>
  <widget class="QCheckBox" name="C">
   <property name="geometry"><rect><x>10</x><y>70</y><width>100</width><height>21</height></rect></property>
  </widget>
  <widget class="QComboBox" name="D">
   <property name="geometry"><rect><x>10</x><y>100</y><width>100</width><height>21</height></rect></property>
  </widget>
  <widget class="QToolButton" name="Btn">
   <property name="geometry"><rect><x>150</x><y>10</y><width>60</width><height>40</height></rect></property>
   <property name="focusPolicy"><enum>Qt::NoFocus</enum></property>
   <property name="%CLICKEVENT%" stdset="0"><string>%CLICK%</string></property>
  </widget>
 </widget>
 <tabstops><tabstop>A</tabstop><tabstop>B</tabstop><tabstop>C</tabstop><tabstop>D</tabstop></tabstops>
</ui>
)";

// A form built from a layout file. Its invokable routines record what ran in calls, keys and
// shifts. The onExit and onKey hooks let a test act from inside a running routine, for example by
// moving the focus or opening a box.
class Probe : public platgui::TForm {
    Q_OBJECT
public:
    // The path is handed to platgui::layoutFile, and the second TForm argument is left empty.
    explicit Probe(const QString& ui) : TForm(platgui::layoutFile(ui), {}) {}

    // Routine names in the order they ran. Left adds the sender's name, for example "Left:A".
    QStringList calls;
    QList<int> keys;
    QList<int> shifts;
    std::function<void()> onExit;
    std::function<void()> onKey;
    // When set, Created records itself first and then throws. The test can then see both that it
    // ran and that its error was shown.
    bool failCreate = false;

    Q_INVOKABLE void Created(QObject*)
    {
        calls << "Created";
        if (failCreate)
            throw plat::ERangeError();
    }
    Q_INVOKABLE void Activated(QObject*) { calls << "Activated"; }
    Q_INVOKABLE void Closed(QObject*) { calls << "Closed"; }
    // Has the key-down shape: a sender, the key by reference, and the shift state. Keys arrive as
    // numeric codes; the preview test expects 113 for F2, 27 for Esc and 16, 17 and 18 for Shift,
    // Ctrl and Alt.
    Q_INVOKABLE void Key(QObject*, quint16& key, platgui::TShiftState shift)
    {
        keys << key;
        shifts << shift;
        if (onKey)
            onKey();
    }
    // Records which control lost the focus, then runs the test's hook while still inside the exit
    // routine.
    Q_INVOKABLE void Left(QObject* sender)
    {
        calls << "Left:" + sender->objectName();
        if (onExit)
            onExit();
    }
    // Throws a message without a final period. The error-box test expects the text shown with a
    // period after it.
    Q_INVOKABLE void Fail(QObject*)
    {
        calls << "Fail";
        throw plat::Exception("Sin conexión");
    }
    // Its signature fits no event. A layout that binds it must be refused at creation.
    Q_INVOKABLE void Wrong(int) {}
};

// Counts FocusIn events reaching the watched widget. It returns false so the event still goes on
// to the widget.
class CountFocusIn : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn)
            ++count;
        return false;
    }
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The probe whose visibility shown_ reports, as windowVisible, for each box.
    Probe* current_ = nullptr;
    // Each box recorded by shown_ notes whether current_ was visible. A box shown from the create
    // routine therefore reads false.
    testsupport::ShownBoxes shown_{[this] { return current_ && current_->isVisible(); }};

    // Writes a new layout file on each call and returns its path. The static counter gives
    // probe1.ui, probe2.ui and so on, so files never overwrite each other in dir_. The defaults
    // bind Created, Key and Fail on OnClick. For example, layout("Missing") differs from the
    // default only in the OnCreate routine.
    QString layout(const QString& create = "Created", const QString& key = "Key", const QString& clickEvent = "OnClick",
                   const QString& click = "Fail")
    {
        static int n = 0;
        const QString path = dir_.filePath(QString("probe%1.ui").arg(++n));
        QString text = QString::fromUtf8(kLayout);
        text.replace("%CREATE%", create).replace("%KEY%", key).replace("%CLICKEVENT%", clickEvent).replace("%CLICK%", click);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }

    // create runs before show, and current_ is set before show. The window must be active, or the
    // focus and key tests would be meaningless, so failing here aborts the run.
    std::unique_ptr<Probe> shownProbe()
    {
        auto p = std::make_unique<Probe>(layout());
        p->create();
        current_ = p.get();
        p->show();
        if (!QTest::qWaitForWindowActive(p.get()))
            qFatal("the window never became active");
        return p;
    }

private slots:
    void init()
    {
        // Clears the boxes recorded by the previous test, so each test counts from zero.
        shown_.restart();
    }

    void createRunsAfterLayoutAndItsErrorIsShownBeforeTheWindow()
    {
        Probe p(layout());
        current_ = &p;
        p.failCreate = true;
        // The exception from Created must not leave create. Instead it is shown as a box while the
        // window is still hidden.
        p.create(); // start-up goes on
        QCOMPARE(p.calls, QStringList{"Created"});
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QCOMPARE(shown_[0].text, QString("Range check error."));
        QVERIFY(!shown_[0].windowVisible);
        // Child A already exists, so the layout was read before the create routine ran.
        QVERIFY(p.findChild<QLineEdit*>("A"));
    }

    // Reading the layout loads no Qt Designer plugin, and a font family that
    // the system lacks is read as the application's font family, while an
    // installed one stays as the layout names it.
    void layoutLoadsNoPluginAndMissingFamiliesBecomeTheApplicationFont()
    {
        // The application's family, which a missing family is expected to turn into. The first
        // other installed family is the one that must survive unchanged.
        const QString standIn = QApplication::font().family();
        QString installed;
        for (const QString& f : QFontDatabase::families())
            if (f != standIn && installed.isEmpty())
                installed = f;
        QVERIFY2(!installed.isEmpty(), "a second installed font family is needed");
        const QString path = layout();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        // Gives the form itself a family no system has, at 8 points. The size is expected to stay
        // 8 while the family becomes standIn.
        text.replace(R"(<property name="OnCreate")",
                     R"(<property name="font"><font><family>No Such Family Anywhere</family><pointsize>8</pointsize></font></property>
  <property name="OnCreate")");
        // Gives A an installed family at 12 points. B has no font of its own, so it inherits the
        // form's font.
        text.replace(R"(<widget class="QLineEdit" name="A">)",
                     R"(<widget class="QLineEdit" name="A"><property name="font"><font><family>)" + installed
                         + "</family><pointsize>12</pointsize></font></property>");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        Probe p(path);
        p.create();
        QCOMPARE(p.font().family(), standIn);
        QCOMPARE(p.font().pointSize(), 8);
        QCOMPARE(p.findChild<QLineEdit*>("B")->font().family(), standIn);
        QCOMPARE(p.findChild<QLineEdit*>("A")->font().family(), installed);

        // On Linux, /proc/self/maps lists every file mapped into the process. The absence of a
        // designer plugin path and of Qt Quick libraries shows that reading the layout loaded
        // neither.
        QFile maps("/proc/self/maps");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(!mapped.contains("/designer/"));
        QVERIFY(!mapped.contains("libQt6Quick"));
    }

    void bindingThatNamesNoRoutineFailsAtCreation_data()
    {
        // Each row holds a layout with one bad binding and a word the exception message must
        // contain.
        QTest::addColumn<QString>("ui");
        QTest::addColumn<QString>("inMessage");
        QTest::newRow("no such routine") << layout("Missing") << "Missing";
        // Binds the one-argument Created to OnKeyDown, whose routine needs the key and shift
        // parameters.
        QTest::newRow("notify routine for key down") << layout("Created", "Created") << "OnKeyDown";
        QTest::newRow("routine of another signature") << layout("Created", "Key", "OnClick", "Wrong") << "Wrong";
        // OnPaint is bound as if it were an event, but the expected message names OnPaint itself.
        QTest::newRow("no such event") << layout("Created", "Key", "OnPaint", "Fail") << "OnPaint";
    }

    void bindingThatNamesNoRoutineFailsAtCreation()
    {
        QFETCH(QString, ui);
        QFETCH(QString, inMessage);
        Probe p(ui);
        try {
            p.create();
            QFAIL("created with a bad binding");
        } catch (const plat::Exception& e) {
            QVERIFY2(QString(e.what()).contains(inMessage), e.what());
        }
        // The bad binding is caught before the create routine would run.
        QVERIFY(!p.calls.contains("Created"));
    }

    void errorFromARoutineReachesTheErrorBoxAndTheWindowStays()
    {
        auto p = shownProbe();
        // Btn is bound to Fail, which throws.
        QTest::mouseClick(p->findChild<QToolButton*>("Btn"), Qt::LeftButton);
        QVERIFY(p->calls.contains("Fail"));
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QCOMPARE(shown_[0].text, QString("Sin conexión."));
        QVERIFY(p->isVisible());
        // A second click shows a second box, so a failed routine leaves its binding in place.
        QTest::mouseClick(p->findChild<QToolButton*>("Btn"), Qt::LeftButton);
        QCOMPARE(shown_.size(), 2);
    }

    void activateRunsOnceHoweverOftenActivationReturns()
    {
        auto p = shownProbe();
        // Activation arrives asynchronously after show, hence QTRY. After it, focus sits on A, the
        // first tab stop.
        QTRY_COMPARE(p->calls.count("Activated"), 1);
        QCOMPARE(p->focusWidget(), p->findChild<QLineEdit*>("A"));
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        // A real message box takes the activation and gives it back.
        plat::setDialogHook(platgui::messageBoxHook());
        // A zero-delay timer fires inside the modal box's own event loop, so Return closes the box
        // and lets ShowMessage return.
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        plat::ShowMessage("hola");
        // Minimising and restoring reactivates the window one more time. The count must still be 1
        // after the 50 ms wait.
        p->showMinimized();
        p->showNormal();
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        QTest::qWait(50);
        QCOMPARE(p->calls.count("Activated"), 1);
    }

    void exitFiresOnlyWhenTheFocusMovesToAnotherControl()
    {
        auto p = shownProbe();
        auto* a = p->findChild<QLineEdit*>("A");
        auto* c = p->findChild<QCheckBox*>("C");
        QCOMPARE(QApplication::focusWidget(), a);
        // Tab, Backtab and a click on a focusable control are the three moves expected to fire
        // OnExit, giving counts 1, 2 and 3.
        QTest::keyClick(a, Qt::Key_Tab);
        QCOMPARE(p->calls.filter("Left").size(), 1);
        QCOMPARE(QApplication::focusWidget(), p->findChild<QLineEdit*>("B"));

        a->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(p->calls.filter("Left").size(), 2);

        a->setFocus();
        QTest::mouseClick(c, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), c);
        QCOMPARE(p->calls.filter("Left").size(), 3);

        // Not when the window loses or regains the activation, nor for text set by the program,
        // nor for a click on a button that takes no focus.
        a->setFocus();
        QWidget other;
        other.resize(50, 50);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        p->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(p.get()));
        QCOMPARE(QApplication::focusWidget(), a);
        a->setText("01");
        p->findChild<QToolButton*>("Btn")->click();
        QCOMPARE(p->calls.filter("Left").size(), 3);
    }

    // The exit routine sends the focus to C while Tab was moving it to B. B never receives
    // FocusIn, the focus ends on C, and Left runs only once.
    void exitRoutineThatMovesTheFocusGivesUpTheMove()
    {
        auto p = shownProbe();
        auto* b = p->findChild<QLineEdit*>("B");
        auto* c = p->findChild<QCheckBox*>("C");
        CountFocusIn focusIns;
        b->installEventFilter(&focusIns);
        p->onExit = [c] { c->setFocus(); };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), c);
        QCOMPARE(focusIns.count, 0);
        QCOMPARE(p->calls.filter("Left").size(), 1);
    }

    void exitRoutineThatFailsLeavesTheMoveDone_data()
    {
        // Runs the same failing exit once through the test's dialog hook and once through a real
        // message box.
        QTest::addColumn<bool>("realBox");
        QTest::newRow("hook") << false;
        QTest::newRow("real box") << true;
    }

    void exitRoutineThatFailsLeavesTheMoveDone()
    {
        QFETCH(bool, realBox);
        auto p = shownProbe();
        QString boxText;
        if (realBox) {
            plat::setDialogHook(platgui::messageBoxHook());
            // The timer fires inside the real box's loop. It reads the box's text, then closes the
            // box with Return.
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                boxText = box ? box->text() : QString();
                QTest::keyClick(box, Qt::Key_Return);
            });
        }
        p->onExit = [] { throw plat::ERangeError(); };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // QList::value(0) returns an empty record when no box was shown, so the compare fails
        // rather than indexing past the end.
        QCOMPARE(realBox ? boxText : shown_.value(0).text, QString("Range check error."));
        // The focus may settle on B only after the box has closed, hence QTRY.
        QTRY_COMPARE(QApplication::focusWidget(), p->findChild<QLineEdit*>("B"));
        QCOMPARE(p->calls.filter("Left").size(), 1);
    }

    void keyPreviewSeesEveryKeyOnceAndLeavesIt()
    {
        auto p = shownProbe();
        auto* a = p->findChild<QLineEdit*>("A");
        // Expected keys and shift states: plain F2 gives 113 with state 0, then Ctrl down gives
        // 17, Ctrl+F2 gives 113 with ssCtrl, Shift gives 16 with ssShift, Alt gives 18 with
        // Shift|Alt, Esc gives 27 with Shift|Alt, and x gives 'X' with 0. The state of the Ctrl
        // key's own press is the second entry, which mid(2) skips.
        QTest::keyClick(a, Qt::Key_F2); // the line edit ignores F2: it climbs to the window
        QTest::keyClick(a, Qt::Key_F2, Qt::ControlModifier);
        QTest::keyClick(a, Qt::Key_Escape, Qt::ShiftModifier | Qt::AltModifier);
        QTest::keyClicks(a, "x");
        // Shift, Ctrl and Alt come down as keys of their own (16, 17, 18) as well.
        QCOMPARE(p->keys, (QList<int>{113, 17, 113, 16, 18, 27, 'X'}));
        QCOMPARE(p->shifts.mid(2), (QList<int>{platgui::ssCtrl, platgui::ssShift, platgui::ssShift | platgui::ssAlt,
                                               platgui::ssShift | platgui::ssAlt, 0}));
        QCOMPARE(p->shifts.first(), 0);
        // The preview only watches. The line edit still receives the x.
        QCOMPARE(a->text(), QString("x"));
        QTest::keyClick(a, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // Tab and Backtab move the focus without reaching the key routine, so the count stays at
        // 7.
        QCOMPARE(p->keys.size(), 7);
    }

    // The line edit ignores F2, so the key climbs to the window after the
    // routine's box has been answered with keys of its own: it runs once.
    void keyWhoseRoutineShowsABoxRunsItOnce()
    {
        auto p = shownProbe();
        plat::setDialogHook(platgui::messageBoxHook());
        // The routine opens a real box and a timer answers it with Return. Only one 113 is
        // recorded, so the Return pressed in the box is not delivered to the window as a key, and
        // F2 is not replayed.
        p->onKey = [] {
            QTimer::singleShot(0, [] {
                QWidget* box = QApplication::activeModalWidget();
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
            });
            plat::ShowMessage("No hay recibos por contabilizar.");
        };
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QCOMPARE(p->keys, QList<int>{113});
    }

    void keysReachTheWindowFromADroppedDownListButNotFromABox()
    {
        auto p = shownProbe();
        auto* d = p->findChild<QComboBox*>("D");
        d->addItems({"uno", "dos"});
        d->setFocus();
        d->showPopup();
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup);
        // Keys go to the popup's focus widget if it has one, else to the popup itself.
        QWidget* target = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(target, Qt::Key_Escape);
        // Esc in the dropped-down list of D reaches the window's key routine as 27.
        QCOMPARE(p->keys, QList<int>{27});

        plat::setDialogHook(platgui::messageBoxHook());
        // Inside a modal message box, F2 and Esc add nothing to keys.
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_F2);
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        });
        plat::ShowMessage("espere");
        QCOMPARE(p->keys, QList<int>{27});
    }

    void realBoxes_data()
    {
        // Each row holds whether to show an error, the key that closes the box, the bytes passed
        // and the text the box must show.
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("key");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("message, Enter") << false << int(Qt::Key_Return) << QByteArray("No hay recibos por contabilizar.")
                                        << "No hay recibos por contabilizar.";
        QTest::newRow("message, Esc") << false << int(Qt::Key_Escape) << QByteArray("No se encontr\xC3\xB3 el archivo.")
                                      << "No se encontró el archivo.";
        QTest::newRow("error, Enter") << true << int(Qt::Key_Return) << QByteArray("Range check error.")
                                      << "Range check error.";
        // A database error naming a path of Windows-1252 bytes.
        QTest::newRow("error with ANSI bytes") << true << int(Qt::Key_Return) << QByteArray("I/O error for /datos/\x80/corvane.fdb.")
                                               << "I/O error for /datos/€/corvane.fdb.";
    }

    void realBoxes()
    {
        QFETCH(bool, error);
        QFETCH(int, key);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        plat::setDialogHook(platgui::messageBoxHook());
        QString title, text, button;
        int icon = -1, buttons = 0;
        bool centred = false;
        // Runs inside the modal box's loop. It captures the title, text, icon, number of buttons,
        // first button caption and whether the frame centre lies within 40 Manhattan pixels of the
        // available screen's centre, then closes the box with the row's key.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            button = box->buttons().value(0)->text();
            const QRect screen = box->screen()->availableGeometry();
            centred = (box->frameGeometry().center() - screen.center()).manhattanLength() < 40;
            QTest::keyClick(box, Qt::Key(key));
        });
        if (error)
            plat::ShowErrorBox(bytes.toStdString());
        else
            plat::ShowMessage(bytes.toStdString());
        // The title set on the application in main.
        QCOMPARE(title, QString("Contabilización ventas POS"));
        QCOMPARE(text, expected);
        // Errors show the critical icon; plain messages show none.
        QCOMPARE(icon, error ? int(QMessageBox::Critical) : int(QMessageBox::NoIcon));
        QCOMPARE(buttons, 1);
        QCOMPARE(button, QString("OK"));
        QVERIFY(centred);
    }

    void closeRequestRunsTheCloseRoutineAndEndsTheLoop()
    {
        auto p = shownProbe();
        // The close request comes from inside a running routine. The rest of the lambda still
        // runs, but the key and click that follow must start no routine: Fail is absent and keys
        // stays empty.
        QTimer::singleShot(0, p.get(), [&] {
            p->close();
            p->calls << "after close"; // the routine that asked runs on to its end
            // Keys and clicks already queued start nothing more.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            p->findChild<QToolButton*>("Btn")->click();
        });
        // exec returning 0 shows that closing the window ended the event loop.
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(p->calls.filter(QRegularExpression("Closed|after close|Fail")), (QStringList{"Closed", "after close"}));
        QVERIFY(p->keys.isEmpty());
    }
};

int main(int argc, char** argv)
{
    // The application name and title are set before the test object exists. Every box in these
    // tests expects this title.
    platgui::Application app(argv[0]);
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    FormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "form_test.moc"
