// The real window, read from its stored layout, offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Plovex.h"
#include "dbx/connection.h"
#include "dbx/datasets.h"
#include "plat/cmdline.h"
#include "plat/datefmt.h"
#include "plat/dialogs.h"
#include "platgui/application.h"
#include "platgui/controls.h"
#include "posting.h"
#include "shown.h"

// Drives the real window, Tfvandel, through its stored layout. The routine hook records every
// routine by name, and shown_ records every box.
class PlovexTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Each box notes whether the window was visible, so boxes raised during create read false.
    testsupport::ShownBoxes shown_{[this] { return w_ && w_->isVisible(); }};
    QStringList routines_;
    // Owns the window under test. cleanup destroys it so each test builds a new one.
    std::unique_ptr<Tfvandel> w_;

    // The hive names the folder; the server list holds `servers`.
    void install(const QByteArray& servers, bool withKey = true)
    {
        QFile list(dir_.filePath("SERVIDORES.cfg"));
        list.open(QIODevice::WriteOnly);
        list.write(servers);
        list.close();
        QFile hive(dir_.filePath("registry.reg"));
        hive.open(QIODevice::WriteOnly);
        hive.write("REGEDIT4\r\n\r\n");
        if (withKey)
            hive.write("[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\""
                       + dir_.path().toUtf8() + "\"\r\n");
        hive.close();
        qputenv("POS_REGISTRY_FILE", dir_.filePath("registry.reg").toUtf8());
    }

    // Builds and creates the window without showing it, for checks on what create alone does.
    Tfvandel* created()
    {
        w_ = std::make_unique<Tfvandel>();
        w_->create();
        return w_.get();
    }

    Tfvandel* shown()
    {
        created();
        w_->show();
        if (!QTest::qWaitForWindowActive(w_.get()))
            qFatal("the window never became active");
        // The activate routine runs after activation completes, so the short wait lets it finish
        // before the test looks.
        QTest::qWait(10); // the activate routine runs once the activation is through
        return w_.get();
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

private slots:
    void init()
    {
        shown_.restart();
        routines_.clear();
        // Every routine the form runs is recorded by name, for example CiaExit or FormClose.
        platgui::TForm::setRoutineHook([this](const QString& r) { routines_ << r; });
        const char* const args[] = {"Pendrill"};
        // Only the program name is given as an argument, so no batch starts.
        plat::setProgramArguments(1, args);
        // By default the server list has two entries, Servidor1:/srv and S:.
        install("Servidor1:/srv\r\nS:\r\n");
    }

    void cleanup() { w_.reset(); }

    void startsAsTheClerkFindsIt()
    {
        Tfvandel* w = shown();
        QCOMPARE(w->windowTitle(), QString("Contabilizar recibos"));
        // The window must be centred within 4 Manhattan pixels of the whole virtual desktop's
        // centre, not of one screen.
        const QPoint off = w->frameGeometry().center() - w->screen()->virtualGeometry().center();
        QVERIFY2(off.manhattanLength() <= 4, "not centred on the desktop");
        QCOMPARE(focused(), w->Servidor);
        QVERIFY(!w->SpeedButton3->isEnabled());
        QVERIFY(w->SpeedButton2->isEnabled());
        QVERIFY(!w->EFecIni->isEnabled());
        QVERIFY(!w->DBGridEh1->isEnabled());
        QVERIFY(!w->Panel5->isVisible());
        QCOMPARE(w->Label11->text(), QString("Rev:2026/05/25"));
        QCOMPARE(w->Panel5->text(), QString("Contabilizando facturas. espere un momento..."));
        QCOMPARE(w->GroupBox1->title(), QString("Origen:"));
        QCOMPARE(w->GroupBox2->title(), QString("Parámetros "));
        QCOMPARE(w->Label6->text(), QString("Compañía:"));
        QCOMPARE(w->SpeedButton3->text(), QString("F2: Ejecutar"));
        QCOMPARE(w->SpeedButton2->text(), QString("Esc: Cancelar"));
        QCOMPARE(w->SpeedButton3->focusPolicy(), Qt::NoFocus);
        QCOMPARE(w->TClave->echoMode(), QLineEdit::Password);
        QVERIFY(w->Tusua->text().isEmpty() && w->TClave->text().isEmpty() && w->Cia->text().isEmpty());
        QVERIFY(!w->ckNiif->isChecked());
        // The two entries written by init, with the first selected.
        QCOMPARE(w->Servidor->count(), 2);
        QCOMPARE(platgui::comboText(w->Servidor), QString("Servidor1:/srv"));
        // The date and time stored in the layout, before any connect step replaces the date.
        QCOMPARE(w->EFecIni->dateTime(), QDateTime(QDate(2003, 1, 20), QTime(6, 44, 23)));
        QVERIFY(w->EFecIni->calendarPopup());
        // The picker shows the system's own short form, made numeric, whatever
        // the process-wide format.
        QCOMPARE(plat::formatSettings().ShortDateFormat, std::string("yyyy/mm/dd"));
        QCOMPARE(w->EFecIni->displayFormat(), platgui::numericDateFormat(QLocale::system().dateFormat(QLocale::ShortFormat)));
        QCOMPARE(w->DBGridEh1->model()->columnCount(), 3);
        QCOMPARE(w->DBGridEh1->model()->rowCount(), 0);
        QCOMPARE(w->DBGridEh1->model()->headerData(2, Qt::Horizontal).toString(), QString("ESTADO"));
        QCOMPARE(w->DBGridEh1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(w->DBGridEh1->verticalHeader()->isVisible());
        QVERIFY(!w->windowIcon().isNull());
        // The glyph's bottom-left colour is see-through.
        const QImage run = w->SpeedButton3->icon().pixmap(46, 32).toImage();
        QCOMPARE(qAlpha(run.pixel(0, 31)), 0);
        // Disabled, the green arrows show grey.
        const QColor arrow = run.pixelColor(23, 6);
        const QColor greyed = w->SpeedButton3->icon().pixmap(QSize(46, 32), QIcon::Disabled).toImage().pixelColor(23, 6);
        // Enabled, the arrow pixel's green exceeds its red by more than 60. Disabled, the two
        // differ by less than 20, which reads as grey.
        QVERIFY(arrow.green() > arrow.red() + 60);
        QVERIFY2(qAbs(greyed.green() - greyed.red()) < 20, qPrintable(greyed.name()));
        QVERIFY(!shown_.size());
    }

    void layoutPlacesEveryControl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        // At the stored size of 358 by 371, the five bands stack with no gaps: 57 + 105 + 74 + 83
        // + 52 = 371. Panel5 lies over GroupBox2, since 188 falls inside 162 to 236.
        QTest::newRow("Panel2") << "Panel2" << QRect(0, 0, 358, 57);
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(0, 57, 358, 105);
        QTest::newRow("GroupBox2") << "GroupBox2" << QRect(0, 162, 358, 74);
        QTest::newRow("Panel3") << "Panel3" << QRect(0, 236, 358, 83);
        QTest::newRow("Panel1") << "Panel1" << QRect(0, 319, 358, 52);
        QTest::newRow("Panel5") << "Panel5" << QRect(8, 188, 337, 41);
        QTest::newRow("Label2") << "Label2" << QRect(16, 6, 333, 49);
        QTest::newRow("Servidor") << "Servidor" << QRect(76, 8, 141, 21);
        QTest::newRow("Tusua") << "Tusua" << QRect(76, 32, 97, 21);
        QTest::newRow("TClave") << "TClave" << QRect(76, 56, 97, 21);
        QTest::newRow("Cia") << "Cia" << QRect(76, 80, 45, 21);
        QTest::newRow("EFecIni") << "EFecIni" << QRect(48, 16, 89, 21);
        QTest::newRow("ckNiif") << "ckNiif" << QRect(168, 20, 97, 17);
        QTest::newRow("DBGridEh1") << "DBGridEh1" << QRect(1, 1, 356, 81);
        QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(37, 1, 65, 50);
        QTest::newRow("SpeedButton2") << "SpeedButton2" << QRect(213, 1, 65, 50);
        QTest::newRow("Label11") << "Label11" << QRect(288, 2, 67, 15);
    }

    void layoutPlacesEveryControl()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        Tfvandel* w = shown();
        QCOMPARE(w->size(), QSize(358, 371));
        QCOMPARE(w->findChild<QWidget*>(name)->geometry(), geometry);
    }

    // The narrow captions are drawn whole in their stored widths: the layout's
    // Arial Narrow must come out as a face of its metrics, not a wide one.
    void narrowCaptionsFitTheirStoredWidths()
    {
        Tfvandel* w = shown();
        QStyleOptionToolButton option;
        // For tool buttons the room is the width less one frame on each side; a 65-pixel button
        // loses 2 * frame. For Label11 the room is its contents rect.
        option.initFrom(w->SpeedButton3);
        const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, w->SpeedButton3);
        const QList<std::pair<QWidget*, QString>> captions{{w->SpeedButton3, w->SpeedButton3->text()},
                                                           {w->SpeedButton2, w->SpeedButton2->text()},
                                                           {w->Label11, w->Label11->text()}};
        for (const auto& [control, text] : captions) {
            const int room = control == w->Label11 ? w->Label11->contentsRect().width() : control->width() - 2 * frame;
            const int needed = control->fontMetrics().horizontalAdvance(text);
            QVERIFY2(needed <= room, qPrintable(QString("\"%1\" in %2 needs %3 pixels of %4 (Liberation Sans Narrow missing?)")
                                                    .arg(text, control->font().family()).arg(needed).arg(room)));
        }
        // Label11's right edge stays inside Panel1's contents.
        QVERIFY(w->Label11->geometry().right() < w->Panel1->contentsRect().right() + 1);
    }

    void progressPanelLiesInFront()
    {
        Tfvandel* w = shown();
        w->Panel5->show();
        QCOMPARE(w->childAt(w->Panel5->geometry().center()), static_cast<QWidget*>(w->Panel5));
        // The point (60, 200) lies inside Panel5's rectangle (8, 188, 337, 41), so Panel5 is what
        // is found there, not a control beneath it.
        QCOMPARE(w->childAt(QPoint(60, 200)), static_cast<QWidget*>(w->Panel5));
    }

    void tabChainPassesOverDisabledControls()
    {
        Tfvandel* w = shown();
        // Starting from Servidor, Tab visits the enabled controls and wraps around. The disabled
        // date picker, grid and buttons are skipped.
        const QList<QWidget*> chain{w->Tusua, w->TClave, w->Cia, w->ckNiif, w->Servidor, w->Tusua};
        for (QWidget* next : chain) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCOMPARE(focused(), next);
        }
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), w->Servidor);
        // Only the Tab from Cia to ckNiif counts as leaving Cia, so CiaExit ran once.
        QCOMPARE(routines_.count("CiaExit"), 1);
        QVERIFY(shown_.isEmpty()); // the company box was empty: no connect step
        QVERIFY(!w->Panel5->isVisible());

        // Once enabled, the date picker is one stop: Tab leaves it whole.
        w->EFecIni->setEnabled(true);
        w->EFecIni->setFocus();
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(focused(), w->ckNiif);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), w->EFecIni);
        QTest::keyClick(focused(), Qt::Key_Backtab);
        QCOMPARE(focused(), w->Cia);
    }

    void enlargingGivesTheExtraHeightToTheParameters()
    {
        Tfvandel* w = shown();
        // The extra 100 pixels of height all go to GroupBox2: 74 + 100 = 174. The bands below move
        // down, giving Panel3 at 162 + 174 = 336 and Panel1 at 336 + 83 = 419. Panel5 keeps its
        // stored place.
        w->resize(500, 471);
        QTRY_COMPARE(w->GroupBox2->height(), 174);
        QCOMPARE(w->Panel2->geometry(), QRect(0, 0, 500, 57));
        QCOMPARE(w->GroupBox1->geometry(), QRect(0, 57, 500, 105));
        QCOMPARE(w->Panel3->geometry(), QRect(0, 336, 500, 83));
        QCOMPARE(w->Panel1->geometry(), QRect(0, 419, 500, 52));
        QCOMPARE(w->Panel5->geometry(), QRect(8, 188, 337, 41));
        auto* grid = w->DBGridEh1;
        const int room = grid->viewport()->width();
        QCOMPARE(grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2), room);
        // The columns fill the viewport, and column 1 takes 74/211 of it with integer division.
        // For example, a 400-pixel viewport gives 74 * 400 / 211 = 140.
        QCOMPARE(grid->columnWidth(1), 74 * room / 211);
    }

    void everyWayOfClosingRunsTheCloseRoutineOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc in the server box") << "esc";
        QTest::newRow("Esc in a filled company box") << "esc-cia";
        QTest::newRow("Esc with the server list dropped down") << "esc-list";
        QTest::newRow("cancel button") << "button";
        QTest::newRow("close request") << "close";
    }

    void everyWayOfClosingRunsTheCloseRoutineOnce()
    {
        QFETCH(QString, way);
        Tfvandel* w = shown();
        // The closing action runs inside exec, so the loop is running when the close happens.
        QTimer::singleShot(0, w, [&] {
            if (way == "esc") {
                QTest::keyClick(focused(), Qt::Key_Escape);
            } else if (way == "esc-cia") {
                w->Tusua->setText("SYSDBA");
                w->TClave->setText("x");
                w->Cia->setText("01");
                w->Cia->setFocus();
                QTest::keyClick(focused(), Qt::Key_Escape);
            } else if (way == "esc-list") {
                w->Servidor->showPopup();
                QWidget* popup = QApplication::activePopupWidget();
                QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
            } else if (way == "button") {
                QTest::mouseClick(w->SpeedButton2, Qt::LeftButton);
            } else {
                w->close();
            }
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(routines_.count("FormClose"), 1);
        // Even with Cia filled and focused, closing by Esc is not leaving Cia, so no connect step
        // runs.
        QVERIFY(!routines_.contains("CiaExit"));
        QVERIFY(shown_.isEmpty());
    }

    void keysWithShiftAltOrCtrlDoNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+Esc") << int(Qt::Key_Escape) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Esc") << int(Qt::Key_Escape) << int(Qt::ControlModifier);
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+F2") << int(Qt::Key_F2) << int(Qt::ControlModifier);
        QTest::newRow("Alt+F2") << int(Qt::Key_F2) << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Shift+F2") << int(Qt::Key_F2) << int(Qt::ControlModifier | Qt::ShiftModifier);
    }

    void keysWithShiftAltOrCtrlDoNothing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Tfvandel* w = shown();
        // Any of Shift, Ctrl or Alt held with F2 or Esc must neither close, run, nor show a box.
        QTest::keyClick(focused(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::qWait(10);
        QVERIFY(!routines_.contains("FormClose"));
        QVERIFY(shown_.isEmpty());
        QVERIFY(!w->Panel5->isVisible());
        QVERIFY(w->isVisible());
    }

    // Before any connect step F2 runs on the stored defaults and the stored date;
    // with no database there the error box shows and the window stays open.
    void f2BeforeConnectRunsOnTheStoredDate_data()
    {
        QTest::addColumn<bool>("niif");
        QTest::addColumn<QString>("select");
        // Both bounds are the stored 2003/01/20 and the third argument is empty. With NIIF
        // checked, the _niif function is used.
        QTest::newRow("ordinary") << false << "select * from recibos_sin_contabilidad('2003/01/20', '2003/01/20', '')";
        QTest::newRow("NIIF") << true << "select * from recibos_sin_contabilidad_niif('2003/01/20', '2003/01/20', '')";
    }

    void f2BeforeConnectRunsOnTheStoredDate()
    {
        QFETCH(bool, niif);
        QFETCH(QString, select);
        Tfvandel* w = shown();
        w->ckNiif->setChecked(niif);
        w->Cia->setFocus();
        // The text is set by the program and the focus was put on Cia by the program, so no exit
        // happens. F2 runs on the stored date before any connection.
        w->Cia->setText("02");
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(QString::fromStdString(w->CRepArticulos->CommandText), select);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QVERIFY(shown_[0].text.endsWith('.'));
        // The progress panel stays up after the error, carrying the posting text.
        QVERIFY(w->Panel5->isVisible());
        QCOMPARE(w->Panel5->text(), QString("Contabilizando facturas. espere un momento..."));
        QVERIFY(!routines_.contains("CiaExit"));
        QVERIFY(!routines_.contains("FormClose"));
        QVERIFY(w->isVisible());
        QCOMPARE(focused(), w->Cia);
    }

    void leavingAFilledCompanyBoxConnects()
    {
        // An empty server list leaves the server box text empty. The database path then becomes ""
        // + "/datos/" + "01" + "/corvane.fdb", which is /datos/01/corvane.fdb.
        install("");
        Tfvandel* w = shown();
        w->Tusua->setText("SYSDBA");
        w->TClave->setText("clave");
        w->Cia->setText("01");
        w->Cia->setFocus();
        // Switching programs while in the company box runs no connect step.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QVERIFY(!routines_.contains("CiaExit"));

        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(routines_.count("CiaExit"), 1);
        QCOMPARE(w->Corvane->ParamValue("Database"), std::string("/datos/01/corvane.fdb"));
        QCOMPARE(w->Corvane->ParamValue("User_Name"), std::string("SYSDBA"));
        QCOMPARE(w->Corvane->ParamValue("password"), std::string("clave"));
        // No such database: the error box, the panel left up, the move done.
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QVERIFY(w->Panel5->isVisible());
        QCOMPARE(w->Panel5->text(), QString("Conectando a la base de datos 01 ..."));
        QVERIFY(!w->EFecIni->isEnabled());
        QVERIFY(!w->SpeedButton3->isEnabled());
        // The Tab that ran CiaExit still moved the focus on to ckNiif.
        QCOMPARE(focused(), w->ckNiif);

        // An empty password box: leaving the company box changes nothing.
        w->TClave->clear();
        w->Cia->setFocus();
        QTest::keyClick(focused(), Qt::Key_Tab);
        // CiaExit runs again, but with no password no box follows.
        QCOMPARE(routines_.count("CiaExit"), 2);
        QCOMPARE(shown_.size(), 1);
    }

    void fifthArgumentStartsTheBatchOnce_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<bool>("niif");
        // The arguments after the program name are server, user, password, company and a fifth
        // flag. "S" also checks NIIF, "s" starts the batch without NIIF, a sixth argument is
        // ignored, and with only four arguments no batch starts.
        QTest::newRow("NIIF") << QStringList{"SrvX:/x", "SYSDBA", "-style", "01", "S"} << true << true;
        QTest::newRow("lower-case s, sixth ignored") << QStringList{"SrvX:/x", "SYSDBA", "-style", "01", "s", "S"} << true << false;
        QTest::newRow("four arguments") << QStringList{"SrvX:/x", "SYSDBA", "-style", "01"} << false << false;
    }

    void fifthArgumentStartsTheBatchOnce()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, batch);
        QFETCH(bool, niif);
        // The strings argv points into live in bytes until the test returns.
        std::vector<std::string> bytes{"Pendrill"};
        for (const QString& a : args)
            bytes.push_back(a.toStdString());
        std::vector<const char*> argv;
        for (const auto& b : bytes)
            argv.push_back(b.c_str());
        plat::setProgramArguments(int(argv.size()), argv.data());

        Tfvandel* w = shown();
        // The batch runs from the activate routine, so the test waits for that routine to have run
        // once.
        QTRY_COMPARE(routines_.count("FormActivate"), 1);
        if (!batch) {
            QVERIFY(w->Tusua->text().isEmpty() && w->Cia->text().isEmpty());
            QVERIFY(shown_.isEmpty());
            return;
        }
        // The server is taken as given although the list lacks it; the refused
        // connection stops the batch with the window open.
        QCOMPARE(platgui::comboText(w->Servidor), QString("SrvX:/x"));
        QCOMPARE(w->Tusua->text(), QString("SYSDBA"));
        QCOMPARE(w->TClave->text(), QString("-style"));
        QCOMPARE(w->Cia->text(), QString("01"));
        QCOMPARE(w->ckNiif->isChecked(), niif);
        // The server text is prefixed to the path: SrvX:/x + /datos/01/corvane.fdb.
        QCOMPARE(w->Corvane->ParamValue("Database"), std::string("SrvX:/x/datos/01/corvane.fdb"));
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QVERIFY(w->isVisible());
        QVERIFY(w->Panel5->isVisible());
        QVERIFY(!routines_.contains("FormClose"));
        // Activating the window again does not run FormActivate again, so the batch cannot start
        // twice.
        w->activateWindow();
        QTest::qWait(20);
        QCOMPARE(routines_.count("FormActivate"), 1);
    }

    void createReadsTheServerList_data()
    {
        // Each row holds the server file's bytes, whether the hive holds the key, the entries
        // expected in the server box, and the text of the one box expected, or empty for none.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("two entries") << QByteArray("A\nB\n") << true << QStringList{"A", "B"} << "";
        QTest::newRow("empty entry first") << QByteArray("\nA\n") << true << QStringList{"", "A"} << "";
        QTest::newRow("Windows-1252 bytes") << QByteArray("srv\x80\x9F\xF1\n") << true << QStringList{"srv€Ÿñ"} << "";
        // One line of 256 characters fails the whole read with a range error, so even the A before
        // it is not listed.
        QTest::newRow("line of 256") << (QByteArray("A\n") + QByteArray(256, 'x') + "\n") << true << QStringList{}
                                     << "Range check error.";
        QTest::newRow("no registry key") << QByteArray("A\n") << false << QStringList{}
                                         << "No se encontró la Clave HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026\\Directorio";
    }

    void createReadsTheServerList()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, withKey);
        QFETCH(QStringList, entries);
        QFETCH(QString, shownText);
        install(file, withKey);
        // A different format set before create. The last check shows that after create DateToStr
        // writes 2026/05/25 with slashes.
        plat::setDateFormat('-', "dd-mm-yy");
        Tfvandel* w = created();
        QStringList got;
        for (int i = 0; i < w->Servidor->count(); ++i)
            got << w->Servidor->itemText(i);
        QCOMPARE(got, entries);
        // An empty list leaves no entry selected, so the index is -1.
        QCOMPARE(w->Servidor->currentIndex(), entries.isEmpty() ? -1 : 0);
        // Each failure shows one box, raised while the window is still hidden.
        QCOMPARE(shown_.size(), shownText.isEmpty() ? 0 : 1);
        if (!shownText.isEmpty()) {
            QCOMPARE(shown_[0].text, shownText);
            QVERIFY(!shown_[0].windowVisible);
        }
        QCOMPARE(plat::DateToStr({2026, 5, 25}), std::string("2026/05/25"));
    }

    void postingSelectText_data()
    {
        QTest::addColumn<bool>("niif");
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("select");
        QTest::newRow("ordinary") << false << '/' << "select * from recibos_sin_contabilidad('2024/03/07', '2024/03/07', '')";
        QTest::newRow("NIIF") << true << '/' << "select * from recibos_sin_contabilidad_niif('2024/03/07', '2024/03/07', '')";
        // An apostrophe separator is written doubled inside the quoted dates: 2024''03''07.
        QTest::newRow("quote doubled") << false << '\'' << "select * from recibos_sin_contabilidad('2024''03''07', '2024''03''07', '')";
    }

    void postingSelectText()
    {
        QFETCH(bool, niif);
        QFETCH(char, separator);
        QFETCH(QString, select);
        plat::setDateFormat(separator, "yyyy/mm/dd");
        // 7 March 2024 at 17:40: the time of day never reaches the text.
        const QDateTime picked(QDate(2024, 3, 7), QTime(17, 40));
        const plat::Date day{picked.date().year(), picked.date().month(), picked.date().day()};
        QCOMPARE(QString::fromStdString(plovex::postingSelect(niif, day)), select);
        // Restores the slash format so later tests format dates as the others expect.
        plat::setDateFormat('/', "yyyy/mm/dd");
    }

    // A clerk's day on an embedded company database: leaving the company box
    // connects, F2 posts, the grid shows the rows, the window closes.
    void clerkConnectsAndPosts()
    {
        // Builds a company database under co/datos/01 with three rows dated today, using the
        // source tree's mkcompany script. That directory is then the only server listed.
        const QString company = dir_.filePath("co");
        QVERIFY(QDir().mkpath(company + "/datos/01"));
        QProcess mk;
        mk.start(QStringLiteral(POS_SOURCE_DIR "/scripts/mkcompany"),
                 {"-n", "3", "-d", QDate::currentDate().toString(Qt::ISODate), company + "/datos/01/corvane.fdb"});
        QVERIFY(mk.waitForFinished(60000));
        QVERIFY2(mk.exitCode() == 0, mk.readAllStandardError().constData());
        install(company.toUtf8() + "\n");

        Tfvandel* w = shown();
        // Shared between the test and the reset handler, which adds the grid's row count on each
        // model reset.
        auto rowsShown = std::make_shared<QList<int>>();
        QAbstractItemModel* grid = w->DBGridEh1->model();
        connect(grid, &QAbstractItemModel::modelReset, w, [grid, rowsShown] { *rowsShown << grid->rowCount(); });
        w->Tusua->setText("SYSDBA");
        w->TClave->setText("masterkey");
        w->Cia->setText("01");
        w->Cia->setFocus();
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.value(0).text));
        // On a successful connect the exit routine moves the focus to the date picker, overriding
        // the Tab's target.
        QCOMPARE(focused(), w->EFecIni); // not the check box the Tab was heading for
        QVERIFY(w->EFecIni->isEnabled());
        // The date becomes today while the stored time of day is kept.
        QCOMPARE(w->EFecIni->dateTime(), QDateTime(QDate::currentDate(), QTime(6, 44, 23)));
        QVERIFY(!w->Panel5->isVisible());
        QCOMPARE(w->Panel5->text(), QString("Conectando a la base de datos 01 ..."));
        QVERIFY(w->SpeedButton3->isEnabled());
        QVERIFY(w->CPuntos->Active());

        // F2 is pressed inside exec, so the close that follows a posting ends the loop and exec
        // returns.
        QTimer::singleShot(0, w, [&] { QTest::keyClick(focused(), Qt::Key_F2); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.value(0).text)); // rows came back: no message
        // The grid was reset twice: to 3 rows by the posting, then to 0 by the close.
        QCOMPARE(*rowsShown, (QList<int>{3, 0})); // shown, then emptied by the close
        QCOMPARE(routines_.count("FormClose"), 1);
    }

    // The real program under a close request: the picture saved, exit code 0.
    void programEndsWithExitCodeZero()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program runs on the offscreen platform. POS_SCREENSHOT names the file it is to save
        // its window into.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("POS_SCREENSHOT", dir_.filePath("shot.png"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(PENDRILL_PATH), {});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        // The saved picture has the window's stored size of 358 by 371.
        QCOMPARE(QImage(dir_.filePath("shot.png")).size(), QSize(358, 371));
    }
};

int main(int argc, char** argv)
{
    // Same setup as the form tests. The title is the one every box in the posting window is
    // expected to carry.
    platgui::Application app(argv[0]);
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    PlovexTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "plovex_test.moc"
