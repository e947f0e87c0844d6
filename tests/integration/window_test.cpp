// The clerk's road on the real window, offscreen, against company databases
// of the embedded engine: typed login, connect on leaving the company box, F2.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Plovex.h"
#include "plat/cmdline.h"
#include "plat/dialogs.h"
#include "platgui/application.h"
#include "platgui/controls.h"
#include "shown.h"
#include "site.h"

using testsupport::Books;
using testsupport::Site;

class WindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Site> site_;
    testsupport::ShownBoxes shown_{[this] { return w_ && w_->isVisible(); }};
    QStringList routines_;
    QStringList painted_; // the progress panel's text at each paint, and whether the connection was open
    QList<int> gridPainted_; // the rows that the grid held at each paint
    std::unique_ptr<Tfvandel> w_;

    Tfvandel* shown()
    {
        w_ = std::make_unique<Tfvandel>();
        w_->create();
        w_->Panel5->installEventFilter(this);
        w_->DBGridEh1->viewport()->installEventFilter(this);
        w_->show();
        if (!QTest::qWaitForWindowActive(w_.get()))
            qFatal("the window never became active");
        QTest::qWait(10); // the activate routine runs once the activation is through
        return w_.get();
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // From the server box, as the window starts: the second server, then
    // user, password and company typed, and Tab out of the company box.
    void typeLogin(const QString& company)
    {
        QCOMPARE(focused(), w_->Servidor);
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(platgui::comboText(w_->Servidor), QString::fromStdString(site_->server()));
        for (const QString& text : {QStringLiteral("SYSDBA"), QStringLiteral("clave"), company}) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            QTest::keyClicks(focused(), text);
        }
        QCOMPARE(focused(), w_->Cia);
        QTest::keyClick(focused(), Qt::Key_Tab);
    }

    // Typed as a keyboard types it: key events that carry the text, so that
    // characters beyond Latin-1 come through.
    static void typeText(QWidget* w, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    // What a complete connect step leaves for company.
    void verifyConnected(const QString& company)
    {
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        QVERIFY(w_->Corvane->Connected());
        QCOMPARE(w_->Corvane->ParamValue("Database"), site_->database(company.toStdString()));
        QCOMPARE(focused(), w_->EFecIni);
        QVERIFY(!w_->Panel5->isVisible());
        QCOMPARE(w_->Panel5->text(), "Conectando a la base de datos " + company + " ...");
        QVERIFY(w_->SpeedButton3->isEnabled());
        QVERIFY(w_->EFecIni->isEnabled());
        QCOMPARE(w_->EFecIni->date(), Site::today());
        QCOMPARE(w_->CPuntos->RecordCount(), 3);
    }

    // The window closed: the close routine ran and the message loop is told
    // to end, which ends the program.
    void verifyProgramEnds()
    {
        QCOMPARE(routines_.count("FormClose"), 1);
        QVERIFY(!w_->CRepArticulos->Active());
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QApplication::exec(), 0);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (w_ && watched == w_->Panel5 && e->type() == QEvent::Paint)
            painted_ << w_->Panel5->text() + (w_->Corvane->Connected() ? " [open]" : " [closed]");
        else if (w_ && watched == w_->DBGridEh1->viewport() && e->type() == QEvent::Paint)
            gridPainted_ << w_->DBGridEh1->model()->rowCount();
        return false;
    }

private slots:
    void initTestCase()
    {
        site_ = std::make_unique<Site>();
        site_->addReceipts("01", 6);
        site_->addReceipts("02", 3);
        qputenv("POS_REGISTRY_FILE", QByteArray::fromStdString(site_->hive()));
        const char* const args[] = {"Pendrill"};
        plat::setProgramArguments(1, args);
    }

    void init()
    {
        shown_.restart();
        routines_.clear();
        painted_.clear();
        gridPainted_.clear();
        platgui::TForm::setRoutineHook([this](const QString& r) { routines_ << r; });
    }

    void cleanup() { w_.reset(); }

    void typedLoginConnectsAndF2Posts_data()
    {
        QTest::addColumn<bool>("niif");
        QTest::newRow("ordinary books") << false;
        QTest::newRow("NIIF books") << true;
    }

    void typedLoginConnectsAndF2Posts()
    {
        QFETCH(bool, niif);
        site_->addReceipts("01", 3);
        const Books before = site_->books("01");
        QVERIFY(before.unpostedO > 0 && before.unpostedN > 0);

        Tfvandel* w = shown();
        typeLogin("01");
        QCOMPARE(routines_.count("CiaExit"), 1);
        verifyConnected("01");
        QCOMPARE(w->EFecIni->time(), QTime(6, 44, 23));
        QCOMPARE(painted_.value(0), QString("Conectando a la base de datos 01 ... [closed]"));
        QCOMPARE(site_->books("01"), before);

        if (niif) {
            QTest::mouseClick(w->ckNiif, Qt::LeftButton, {}, QPoint(6, w->ckNiif->height() / 2));
            QCOMPARE(focused(), w->ckNiif);
            QVERIFY(w->ckNiif->isChecked());
        }
        painted_.clear();
        gridPainted_.clear();
        QTest::keyClick(focused(), Qt::Key_F2);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        verifyProgramEnds();
        QCOMPARE(painted_.value(0), QString("Conectando a la base de datos 01 ... [open]"));
        // The rows are on screen before the window closes.
        QVERIFY(gridPainted_.contains(niif ? before.unpostedN : before.unpostedO));

        // Read through a second connection while the window's is still open:
        // the run's work is committed, in its own book only.
        QCOMPARE(site_->books("01"), before.posted(niif ? 'N' : 'O'));
    }

    // The euro sign typed in the boxes is the Windows-1252 byte 0x80 in the
    // program's text; the database client gets it as the character "€", so
    // the company code "€" opens the company in the folder of that name.
    void euroSignTypedReachesTheDatabaseAsByte0x80()
    {
        site_->addReceipts("\xE2\x82\xAC", 1);
        Tfvandel* w = shown();
        QTest::keyClick(focused(), Qt::Key_Down);
        for (const QString& text : {QStringLiteral("SYSDBA"), QStringLiteral("€clave"), QStringLiteral("€")}) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            typeText(focused(), text);
        }
        QCOMPARE(w->Cia->text(), QStringLiteral("€"));
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        QVERIFY(w->Corvane->Connected());
        QCOMPARE(w->Corvane->ParamValue("Database"), site_->server() + "/datos/\x80/corvane.fdb");
        QCOMPARE(w->Corvane->ParamValue("password"), std::string("\x80" "clave"));
        QCOMPARE(w->CPuntos->RecordCount(), 3);
        QCOMPARE(w->Panel5->text(), QStringLiteral("Conectando a la base de datos € ..."));
        QTest::keyClick(focused(), Qt::Key_Escape);
        verifyProgramEnds();
    }

    void postingAgainFindsNothing()
    {
        site_->addReceipts("01", 2);
        testsupport::Session clerk(site_->login("01"));
        QVERIFY(!clerk.post(Site::today().toString("yyyy/MM/dd").toStdString(), false).empty());
        const Books before = site_->books("01");

        shown();
        typeLogin("01");
        verifyConnected("01");
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Message);
        QCOMPARE(shown_[0].text, QString("No hay recibos por contabilizar."));
        QVERIFY(shown_[0].windowVisible);
        verifyProgramEnds();
        QCOMPARE(site_->books("01"), before);
    }

    void wrongCompanyShowsTheErrorAndFixingItConnects()
    {
        site_->addReceipts("01", 1);
        const Books before = site_->books("01");
        Tfvandel* w = shown();
        typeLogin("99");
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QVERIFY2(shown_[0].text.contains(QString::fromStdString(site_->database("99"))), qPrintable(shown_[0].text));
        QVERIFY(shown_[0].windowVisible);
        QVERIFY(w->isVisible());
        QVERIFY(w->Panel5->isVisible());
        QCOMPARE(w->Panel5->text(), QString("Conectando a la base de datos 99 ..."));
        QVERIFY(!w->Corvane->Connected());
        QVERIFY(!w->SpeedButton3->isEnabled());
        QVERIFY(!w->EFecIni->isEnabled());
        QCOMPARE(focused(), w->ckNiif);

        shown_.restart();
        QTest::mouseClick(w->Cia, Qt::LeftButton);
        QCOMPARE(focused(), w->Cia);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClicks(focused(), "01");
        QTest::keyClick(focused(), Qt::Key_Tab);
        QCOMPARE(routines_.count("CiaExit"), 2);
        verifyConnected("01");

        QTest::keyClick(focused(), Qt::Key_Escape);
        verifyProgramEnds();
        QCOMPARE(site_->books("01"), before);
    }

    // With the run under a modifier nothing is posted; plain F2 then posts.
    void f2WithShiftCtrlOrAltDoesNotRun()
    {
        site_->addReceipts("01", 1);
        const Books before = site_->books("01");
        Tfvandel* w = shown();
        typeLogin("01");
        verifyConnected("01");
        for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                                        Qt::KeyboardModifiers(Qt::AltModifier),
                                        Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
            QTest::keyClick(focused(), Qt::Key_F2, m);
            QTest::qWait(10);
            QVERIFY(w->isVisible());
            QVERIFY(!w->Panel5->isVisible());
        }
        QVERIFY(shown_.isEmpty());
        QVERIFY(!routines_.contains("FormClose"));
        QCOMPARE(site_->books("01"), before);

        QTest::keyClick(focused(), Qt::Key_F2);
        verifyProgramEnds();
        QCOMPARE(site_->books("01").unpostedO, 0);
    }

    // F2 leaves the company box where it is: no connect step for the new
    // code, the run goes to the database connected last.
    void f2InTheCompanyBoxRunsOnTheLastConnection()
    {
        site_->addReceipts("01", 1);
        site_->addReceipts("02", 1);
        const Books before01 = site_->books("01");
        const Books before02 = site_->books("02");
        QVERIFY(before01.unpostedO > 0 && before02.unpostedO > 0);

        Tfvandel* w = shown();
        typeLogin("01");
        verifyConnected("01");
        QTest::mouseClick(w->Cia, Qt::LeftButton);
        QCOMPARE(focused(), w->Cia);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClick(focused(), Qt::Key_Backspace);
        QTest::keyClicks(focused(), "02");
        QTest::keyClick(focused(), Qt::Key_F2);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        verifyProgramEnds();
        QCOMPARE(routines_.count("CiaExit"), 1);
        QCOMPARE(w->Corvane->ParamValue("Database"), site_->database("01"));

        Books expected = before01;
        expected.vouchersO += before01.unpostedO;
        expected.unpostedO = 0;
        QCOMPARE(site_->books("01"), expected);
        QCOMPARE(site_->books("02"), before02);
    }

    // The run stops on a point of sale without accounts: the error box names
    // it, nothing is posted and the window stays, so the clerk sees why; once
    // the accounts exist the next F2 posts all.
    void pointOfSaleWithoutAccountsStopsTheRunInTheErrorBox()
    {
        site_->addReceipts("03", 3);
        const testsupport::Login db = site_->login("03");
        testsupport::runSql(db, "INSERT INTO PUNTO_VENTA (PTVT_ID, BODE_COD, PTVT_NOM, PREF_PRE) VALUES (4, '04', 'Caja nueva', 'CX04');\n"
                           "INSERT INTO RECIBO_CAJA VALUES (9001, 'CX04', '000001', DATE '" +
                               Site::today().toString(Qt::ISODate).toStdString() + "', 4, 7001, 150.25);");
        const Books before = site_->books("03");
        QVERIFY(before.unpostedO > 1);

        Tfvandel* w = shown();
        typeLogin("03");
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        QVERIFY(w->SpeedButton3->isEnabled());
        QTest::keyClick(focused(), Qt::Key_F2);
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QVERIFY2(shown_[0].text.contains(
                     "El punto de venta 4 (Caja nueva) no tiene cuentas en los libros ordinarios; no se contabilizaron recibos."),
                 qPrintable(shown_[0].text));
        QVERIFY(shown_[0].windowVisible);
        QTest::qWait(10);
        QVERIFY(w->isVisible());
        QVERIFY(!routines_.contains("FormClose"));
        QVERIFY(w->Panel5->isVisible());
        QVERIFY(!w->CRepArticulos->Active());
        QCOMPARE(site_->books("03"), before);

        w->Corvane->Close(); // the embedded engine lets one process at a time open the file
        testsupport::runSql(db, "INSERT INTO PUNTO_VENTA_CUENTA (PTVT_ID, LIBRO, CTA_CAJA, CTA_CLIENTES) "
                           "VALUES (4, 'O', '11050504', '13050501');");
        shown_.restart();
        QTest::keyClick(focused(), Qt::Key_F2);
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        verifyProgramEnds();
        QCOMPARE(site_->books("03"), before.posted('O'));
    }
};

int main(int argc, char** argv)
{
    platgui::Application app(argv[0]);
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
