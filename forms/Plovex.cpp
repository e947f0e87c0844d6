/*
 * Handlers of the posting window. At creation the server list fills the server combo. Leaving the
 * company field with user and password filled opens the connection and the points-of-sale set, and
 * only then enables the post button. Posting builds the query for the chosen date and NIIF choice,
 * reopens the receipts set, warns when it is empty and closes the window. When the program gets a
 * fifth command-line argument, activation fills the fields from arguments one to four and runs
 * connect and post without any input; F2 posts and Escape closes.
 */
#include "Plovex.h"

#include "dbx/connection.h"
#include "dbx/datasets.h"
#include "dbx/provider.h"
#include "plat/appdir.h"
#include "plat/cmdline.h"
#include "plat/datefmt.h"
#include "plat/dialogs.h"
#include "plat/serverlist.h"
#include "platgui/ansi.h"
#include "platgui/controls.h"
#include "posting.h"
#include "ui_Plovex.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using platgui::fromAnsi;
using platgui::toAnsi;

Tfvandel* fvandel = nullptr;

namespace {
// Paints the window before the caller goes on. A control just shown waits in
// the queue for its first painting, which a plain repaint leaves out; only
// that painting is taken from the queue, no input.
void repaintNow(QWidget* w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    w->repaint();
}
} // namespace

// The controls are taken by name once built, as from a layout read at run
// time; the generated class's own pointers are not kept.
Tfvandel::Tfvandel()
    : TForm([](QWidget* form) { Ui::fvandel().setupUi(form); }, QStringLiteral(":/forms/layout/Plovex.data.json"))
{
}

// Binds each member to the built object of the name given; until this runs the members stay null.
void Tfvandel::takeMembers()
{
    take(SQLQuery1, "SQLQuery1");
    take(Panel1, "Panel1");
    take(SpeedButton2, "SpeedButton2");
    take(SpeedButton3, "SpeedButton3");
    take(GroupBox2, "GroupBox2");
    take(Label4, "Label4");
    take(EFecIni, "EFecIni");
    take(Panel2, "Panel2");
    take(Label2, "Label2");
    take(PRepArticulos, "PRepArticulos");
    take(CRepArticulos, "CRepArticulos");
    take(Corvane, "Corvane");
    take(Panel5, "Panel5");
    take(PPuntos, "PPuntos");
    take(CPuntos, "CPuntos");
    take(TPuntos, "TPuntos");
    take(CPuntosPTVT_ID, "CPuntosPTVT_ID");
    take(CPuntosBODE_COD, "CPuntosBODE_COD");
    take(CPuntosPTVT_NOM, "CPuntosPTVT_NOM");
    take(CPuntosPTVT_RESP, "CPuntosPTVT_RESP");
    take(CPuntosCAJA_ID, "CPuntosCAJA_ID");
    take(CPuntosPTVT_COLOR, "CPuntosPTVT_COLOR");
    take(CPuntosPREF_PRE, "CPuntosPREF_PRE");
    take(CPuntosTERC_NIT, "CPuntosTERC_NIT");
    take(CPuntosSUCU_ID, "CPuntosSUCU_ID");
    take(Panel3, "Panel3");
    take(DBGridEh1, "DBGridEh1");
    take(GroupBox1, "GroupBox1");
    take(Label5, "Label5");
    take(Label8, "Label8");
    take(Label9, "Label9");
    take(Label6, "Label6");
    take(Servidor, "Servidor");
    take(Tusua, "Tusua");
    take(TClave, "TClave");
    take(Cia, "Cia");
    take(Label11, "Label11");
    take(DRepart, "DRepart");
    take(ckNiif, "ckNiif");
    take(CRepArticulosID, "CRepArticulosID");
    take(CRepArticulosPREF, "CRepArticulosPREF");
    take(CRepArticulosNUMERO, "CRepArticulosNUMERO");
    take(CRepArticulosESTADO, "CRepArticulosESTADO");
    take(CRepArticulosIDI, "CRepArticulosIDI");
    take(CRepArticulosIDC, "CRepArticulosIDC");
}

void Tfvandel::SpeedButton3Click(QObject*)
{
    // A part of the date left half-typed (a year rubbed out) is settled
    // first, so that the picker shows the date that is posted.
    EFecIni->interpretText();
    // The status label is shown and painted first, because the Open below blocks until every
    // receipt row is fetched.
    Panel5->setVisible(true);
    repaintNow(this);
    const QDate day = EFecIni->date();
    // The date goes over as year, month and day; the checkbox picks the NIIF form of the query.
    const std::string sql = plovex::postingSelect(ckNiif->isChecked(), plat::Date{day.year(), day.month(), day.day()});
    // Closed before the text changes, so the next Open runs the new query rather than keeping the
    // old rows.
    CRepArticulos->Close();
    CRepArticulos->CommandText = sql;
    CRepArticulos->Open();
    Panel5->setVisible(false);
    repaintNow(this);
    if (CRepArticulos->IsEmpty())
        plat::ShowMessage("No hay recibos por contabilizar.");
    // The window closes after every post, whether or not there were receipts.
    close();
}

void Tfvandel::FormCreate(QObject*)
{
    // The date format is set before any date is shown or read.
    plat::setDateFormat('/', "yyyy/mm/dd");
    listaservidores.clear();
    // The list file is looked for in the application directory.
    plat::readServerList(diraplicacion() + "\\SERVIDORES.cfg", listaservidores);
    Servidor->clear();
    for (const std::string& entry : listaservidores)
        Servidor->addItem(fromAnsi(entry));
    // The first server is selected when the list has any.
    if (Servidor->count() > 0)
        Servidor->setCurrentIndex(0);
}

void Tfvandel::FormClose(QObject*)
{
    CRepArticulos->Close();
    CPuntos->Close();
}

void Tfvandel::FormKeyDown(QObject*, quint16& Key, platgui::TShiftState Shift)
{
    // Any held modifier makes the form ignore the key.
    if (Shift & (platgui::ssAlt | platgui::ssCtrl | platgui::ssShift))
        return;
    // 113 and 27 are the Windows virtual-key codes of F2 and Escape.
    if (Key == 113)
        SpeedButton3Click(this);
    if (Key == 27)
        SpeedButton2Click(this);
}

void Tfvandel::SpeedButton2Click(QObject*) { close(); }

std::string Tfvandel::diraplicacion() { return plat::readApplicationDirectory(); }

std::string Tfvandel::ubicaciondb() { return plat::readConnectionFile(diraplicacion() + "\\conexion.cfg"); }

void Tfvandel::CiaExit(QObject*)
{
    const std::string company = toAnsi(Cia->text());
    // Nothing happens until company, user and password are all filled, so leaving the field early
    // does not try to connect.
    if (company.empty() || Tusua->text().isEmpty() || TClave->text().isEmpty())
        return;
    Panel5->setText(QStringLiteral("Conectando a la base de datos ") + Cia->text() + QStringLiteral(" ..."));
    Panel5->setVisible(true);
    repaintNow(this);
    // Closed first so that the Open below uses the new parameters.
    Corvane->Close();
    // Server "srv" and company "c1" give "srv/datos/c1/corvane.fdb".
    Corvane->SetParam("Database", toAnsi(platgui::comboText(Servidor)) + "/datos/" + company + "/corvane.fdb");
    Corvane->SetParam("User_Name", toAnsi(Tusua->text()));
    // The lower-case key still replaces an existing "Password" line, since parameter names are
    // matched without regard to case.
    Corvane->SetParam("password", toAnsi(TClave->text()));
    Corvane->Open();
    EFecIni->setEnabled(true);
    EFecIni->setDate(QDate::currentDate());
    CPuntos->Open();
    Panel5->setVisible(false);
    EFecIni->setFocus();
    // Reached only when both opens succeeded; an exception from either leaves the post button
    // disabled.
    SpeedButton3->setEnabled(true);
}

void Tfvandel::FormActivate(QObject*)
{
    // Arguments one to four are server, user, password and company; only "S" as the fifth checks
    // NIIF, and without a fifth nothing is filled.
    const std::string niif = plat::ParamStr(5);
    if (niif.empty())
        return;
    platgui::setComboText(Servidor, fromAnsi(plat::ParamStr(1)));
    Tusua->setText(fromAnsi(plat::ParamStr(2)));
    TClave->setText(fromAnsi(plat::ParamStr(3)));
    Cia->setText(fromAnsi(plat::ParamStr(4)));
    ckNiif->setChecked(niif == "S");
    CiaExit(this);
    // After connecting, the date is set to today at midnight before the automatic post.
    EFecIni->setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    SpeedButton3Click(this);
}
