#pragma once
// An installation of the program in a temporary folder: the application
// directory named by a hive file, its server list, and company databases on
// the embedded engine under <server>/datos/<company>/corvane.fdb.
#include <QDate>
#include <QString>
#include <string>

#include "company.h"
#include "tempdir.h"

namespace testsupport {

// What the books of one company hold for one day, read through a connection
// of the test's own.
struct Books {
    int unpostedO = 0, unpostedN = 0; // the day's receipts without a voucher in that book
    int vouchersO = 0, vouchersN = 0; // every voucher of that book
    int vouchersOtherDay = 0;         // vouchers dated another day
    bool operator==(const Books&) const = default;

    // What a complete posting of the day to book 'O' or 'N' leaves.
    Books posted(char book) const
    {
        Books after = *this;
        if (book == 'N') {
            after.vouchersN += unpostedN;
            after.unpostedN = 0;
        } else {
            after.vouchersO += unpostedO;
            after.unpostedO = 0;
        }
        return after;
    }
};

class Site {
public:
    // The server folder's name holds a blank, as a prefix may.
    Site();

    // The server prefix: the folder that holds datos/.
    std::string server() const { return root_.path() + "/con espacio"; }
    std::string database(const std::string& company) const;
    Login login(const std::string& company) const;

    // A new company with receipts dated today and the day before; later calls
    // add fresh receipts of today to it.
    void addReceipts(const std::string& company, int today);
    Books books(const std::string& company) const;

    // The hive file that POS_REGISTRY_FILE must name, and the server list.
    std::string hive() const { return root_.path() + "/registry.reg"; }
    void writeServerList(const std::string& text) const;

    static QDate today() { return QDate::currentDate(); }

private:
    TempDir root_;
};

// For QCOMPARE's report.
char* toString(const Books& b);

} // namespace testsupport
