/*
 * Builds an installation of the program inside its own temporary folder: an application folder
 * named by a hive file, a server folder with a datos folder, and a server list. Companies are made
 * with makeCompany on the embedded engine at database(company). books reads a company's receipts
 * and vouchers back through a Session of the test's own.
 */
#include "site.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {
// This gives the yyyy-MM-dd form that makeCompany passes to its script.
std::string iso(const QDate& d) { return d.toString(Qt::ISODate).toStdString(); }

void write(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
    // A file that could not be opened also fails here, since the stream is already in a failed
    // state.
    if (!f.flush())
        throw std::runtime_error("cannot write " + path);
}
} // namespace

Site::Site()
{
    std::filesystem::create_directories(root_.path() + "/app");
    std::filesystem::create_directories(server() + "/datos");
    write(hive(), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\"" +
                      root_.path() + "/app\"\r\n");
    // The list has CRLF line ends, and the real server folder comes second, after another entry.
    writeServerList("/nowhere\r\n" + server() + "\r\n");
}

std::string Site::database(const std::string& company) const
{
    return server() + "/datos/" + company + "/corvane.fdb";
}

Login Site::login(const std::string& company) const
{
    Login l;
    l.database = database(company);
    return l;
}

void Site::writeServerList(const std::string& text) const { write(root_.path() + "/app/SERVIDORES.cfg", text); }

void Site::addReceipts(const std::string& company, int today)
{
    const Login l = login(company);
    // The first call for a company makes its folder and four receipts dated yesterday; every call
    // then adds today receipts dated today, so two calls with 3 leave 4 receipts from yesterday
    // and 6 from today.
    if (!std::filesystem::exists(l.database)) {
        std::filesystem::create_directories(std::filesystem::path(l.database).parent_path());
        makeCompany(l, 4, iso(Site::today().addDays(-1)));
    }
    makeCompany(l, today, iso(Site::today()), true);
}

Books Site::books(const std::string& company) const
{
    Session s(login(company));
    const std::string day = "DATE '" + iso(today()) + "'";
    auto count = [&](const std::string& fromWhere) { return s.rows(fromWhere); };
    auto unposted = [&](char book) {
        // A receipt counts as unposted for a book while no voucher in that same book carries its
        // RECI_ID.
        return count("RECIBO_CAJA r where r.RECI_FEC = " + day +
                     " and not exists (select 1 from COMPROBANTE c where c.RECI_ID = r.RECI_ID and c.LIBRO = '" +
                     book + "')");
    };
    Books b;
    b.unpostedO = unposted('O');
    b.unpostedN = unposted('N');
    b.vouchersO = count("COMPROBANTE where LIBRO = 'O'");
    b.vouchersN = count("COMPROBANTE where LIBRO = 'N'");
    b.vouchersOtherDay = count("COMPROBANTE where COMP_FEC <> " + day);
    return b;
}

char* toString(const Books& b)
{
    const std::string text = "unposted O " + std::to_string(b.unpostedO) + ", N " + std::to_string(b.unpostedN) +
                             "; vouchers O " + std::to_string(b.vouchersO) + ", N " + std::to_string(b.vouchersN) +
                             ", other day " + std::to_string(b.vouchersOtherDay);
    // The caller owns this new[] buffer; the copy includes the terminating null, so size plus one
    // bytes are copied.
    char* out = new char[text.size() + 1];
    std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    return out;
}

} // namespace testsupport
