/*
 * Declares the posting window: a public pointer for each named control and data component, all
 * null until takeMembers binds them by the names of the built layout, and the event handlers,
 * marked Q_INVOKABLE so that Qt's meta-object system can call them by name. Forward declarations
 * keep the dbx and Qt widget headers out of this header. The server list read at creation is the
 * only private state.
 */
#pragma once
#include <string>
#include <vector>

#include "platgui/form.h"

namespace dbx {
class TClientDataSet;
class TDataSetProvider;
class TDataSource;
class TIntegerField;
class TSQLConnection;
class TSQLQuery;
class TSQLTable;
class TStringField;
} // namespace dbx

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

// The program's one window: posts one date's point-of-sale receipts.
class Tfvandel : public platgui::TForm {
    Q_OBJECT
public:
    Tfvandel();

    dbx::TSQLQuery* SQLQuery1 = nullptr;
    QFrame* Panel1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label4 = nullptr;
    QDateEdit* EFecIni = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    dbx::TDataSetProvider* PRepArticulos = nullptr;
    dbx::TClientDataSet* CRepArticulos = nullptr;
    dbx::TSQLConnection* Corvane = nullptr;
    // A label, not a frame: it is the status message shown while connecting and posting.
    QLabel* Panel5 = nullptr;
    dbx::TDataSetProvider* PPuntos = nullptr;
    dbx::TClientDataSet* CPuntos = nullptr;
    dbx::TSQLTable* TPuntos = nullptr;
    dbx::TIntegerField* CPuntosPTVT_ID = nullptr;
    dbx::TStringField* CPuntosBODE_COD = nullptr;
    dbx::TStringField* CPuntosPTVT_NOM = nullptr;
    dbx::TStringField* CPuntosPTVT_RESP = nullptr;
    dbx::TIntegerField* CPuntosCAJA_ID = nullptr;
    dbx::TStringField* CPuntosPTVT_COLOR = nullptr;
    dbx::TStringField* CPuntosPREF_PRE = nullptr;
    dbx::TStringField* CPuntosTERC_NIT = nullptr;
    dbx::TIntegerField* CPuntosSUCU_ID = nullptr;
    QFrame* Panel3 = nullptr;
    QTableView* DBGridEh1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* Servidor = nullptr;
    QLineEdit* Tusua = nullptr;
    QLineEdit* TClave = nullptr;
    QLineEdit* Cia = nullptr;
    QLabel* Label11 = nullptr;
    dbx::TDataSource* DRepart = nullptr;
    QCheckBox* ckNiif = nullptr;
    dbx::TIntegerField* CRepArticulosID = nullptr;
    dbx::TStringField* CRepArticulosPREF = nullptr;
    dbx::TStringField* CRepArticulosNUMERO = nullptr;
    dbx::TStringField* CRepArticulosESTADO = nullptr;
    dbx::TIntegerField* CRepArticulosIDI = nullptr;
    dbx::TIntegerField* CRepArticulosIDC = nullptr;

    // The handlers keep their Sender parameter though the shown bodies do not read it, so each
    // matches the shape the event wiring calls with.
    Q_INVOKABLE void SpeedButton3Click(QObject* Sender);
    Q_INVOKABLE void FormCreate(QObject* Sender);
    Q_INVOKABLE void FormClose(QObject* Sender);
    // Key is taken by reference; the handler reads it but leaves it as it is.
    Q_INVOKABLE void FormKeyDown(QObject* Sender, quint16& Key, platgui::TShiftState Shift);
    Q_INVOKABLE void SpeedButton2Click(QObject* Sender);
    // Both paths come from the application directory; ubicaciondb reads the connection file found
    // there.
    std::string diraplicacion();
    std::string ubicaciondb();
    Q_INVOKABLE void CiaExit(QObject* Sender);
    Q_INVOKABLE void FormActivate(QObject* Sender);

protected:
    // Overrides the base form's hook that binds members by name after the layout is built.
    void takeMembers() override;

private:
    // Server names read from the list file, cleared and refilled each time FormCreate runs.
    std::vector<std::string> listaservidores;
};

extern Tfvandel* fvandel;
