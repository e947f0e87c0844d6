// The posting procedures on a company database of the embedded engine,
// reached the way the program reaches them.
#include <gtest/gtest.h>

#include <set>

#include "company.h"

using namespace testsupport;

namespace {

const char* const kDay = "2024/03/07";

// Ordinary and NIIF vouchers, and their receipts.
int vouchers(Session& s, char book)
{
    return s.rows(std::string("COMPROBANTE where LIBRO = '") + book + "'");
}

// Each test gets its own TempCompany. SetUp fills it with 30 receipts dated the 7th and 6 dated
// the 8th, and the tests count 36 when they post across both days.
class Posting : public ::testing::Test {
protected:
    void SetUp() override
    {
        makeCompany(login, 30, "2024-03-07", true);
        makeCompany(login, 6, "2024-03-08", true);
    }

    // The company is declared before the login, so the login is built from a company that already
    // exists, since members are initialised in declaration order.
    TempCompany company;
    const Login login = company.login();
};

TEST_F(Posting, PostsCommitsAndASecondRunFindsNothing)
{
    Session clerk(login);
    // The second argument picks the book: false posts the ordinary book ('O') and true posts NIIF
    // ('N'). Each returned row carries the receipt (id, pref, numero, idi), its voucher (idc) and
    // estado.
    auto posted = clerk.post(kDay, false);
    ASSERT_EQ(posted.size(), 30u);

    // A second connection reads the results, so anything it sees was committed by the clerk's run.
    Session other(login);
    std::set<int> receipts, ids;
    for (const auto& r : posted) {
        EXPECT_EQ(r.estado, "CONTABILIZADO");
        ASSERT_TRUE(r.idc.has_value());
        receipts.insert(r.id);
        ids.insert(*r.idc);
        // Each returned row must match exactly one receipt by id, prefix, number, invoice and
        // date.
        EXPECT_EQ(other.rows("RECIBO_CAJA where RECI_ID = " + std::to_string(r.id) + " and RECI_PREF = '" + r.pref +
                                  "' and RECI_NUM = '" + r.numero + "' and FACT_ID = " + std::to_string(r.idi) +
                                  " and RECI_FEC = DATE '2024-03-07'"),
                  1);
        EXPECT_EQ(other.rows("COMPROBANTE where LIBRO = 'O' and COMP_ID = " + std::to_string(*r.idc) +
                                  " and RECI_ID = " + std::to_string(r.id)),
                  1);
    }
    // Set sizes of 30 for receipts and for voucher ids show that no receipt was posted twice and
    // that no voucher number was reused within the run.
    EXPECT_EQ(receipts.size(), 30u);
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(vouchers(other, 'O'), 30);
    EXPECT_EQ(vouchers(other, 'N'), 0);
    // No voucher carries another date, so the 6 receipts of the 8th stay pending.
    EXPECT_EQ(other.rows("COMPROBANTE where COMP_FEC <> DATE '2024-03-07'"), 0);

    // Once a receipt has a voucher in a book, it is no longer pending there, whichever session
    // asks next, while the 8th still yields its 6.
    EXPECT_TRUE(clerk.post(kDay, false).empty());
    EXPECT_TRUE(other.post(kDay, false).empty());
    EXPECT_EQ(other.post("2024/03/08", false).size(), 6u);
}

TEST_F(Posting, NiifPostsToItsOwnBooksOnly)
{
    Session clerk(login);
    auto niif = clerk.post(kDay, true);
    ASSERT_EQ(niif.size(), 30u);
    for (const auto& r : niif)
        EXPECT_EQ(r.estado, "CONTABILIZADO");
    EXPECT_EQ(vouchers(clerk, 'N'), 30);
    EXPECT_EQ(vouchers(clerk, 'O'), 0);
    EXPECT_TRUE(clerk.post(kDay, true).empty());

    // Posting NIIF first leaves the ordinary book untouched, so the same 30 receipts come back in
    // the same order, each with a different voucher.
    auto ordinary = clerk.post(kDay, false);
    ASSERT_EQ(ordinary.size(), 30u);
    for (std::size_t i = 0; i < ordinary.size(); ++i) {
        EXPECT_EQ(ordinary[i].id, niif[i].id);
        EXPECT_NE(ordinary[i].idc, niif[i].idc);
    }
    EXPECT_EQ(vouchers(clerk, 'N'), 30);
    EXPECT_EQ(vouchers(clerk, 'O'), 30);
    EXPECT_TRUE(clerk.post(kDay, false).empty());
}

TEST_F(Posting, EveryVoucherBalancesAndCarriesItsReceiptToTheBookAccounts)
{
    Session clerk(login);
    // Running the procedures over the 7th to the 8th posts all 36 receipts in each book, which
    // gives 72 vouchers.
    ASSERT_EQ(clerk.select("select * from recibos_sin_contabilidad('2024/03/07', '2024/03/08', '')").size(), 36u);
    ASSERT_EQ(clerk.select("select * from recibos_sin_contabilidad_niif('2024/03/07', '2024/03/08', '')").size(), 36u);

    // Finds vouchers whose debit or credit total differs from the receipt value, or whose date
    // differs. Using "is distinct from" also catches a null sum, which is what a voucher with no
    // lines gives.
    EXPECT_EQ(clerk.rows("COMPROBANTE c join RECIBO_CAJA r on r.RECI_ID = c.RECI_ID "
                          "where (select sum(d.DEBITO) from COMPROBANTE_DET d where d.COMP_ID = c.COMP_ID) "
                          "is distinct from r.RECI_VALOR "
                          "or (select sum(d.CREDITO) from COMPROBANTE_DET d where d.COMP_ID = c.COMP_ID) "
                          "is distinct from r.RECI_VALOR "
                          "or c.COMP_FEC <> r.RECI_FEC"),
              0);
    // The cash account of the point of sale in that book is debited, its
    // customers' account credited.
    EXPECT_EQ(clerk.rows("COMPROBANTE_DET d join COMPROBANTE c on c.COMP_ID = d.COMP_ID "
                          "join RECIBO_CAJA r on r.RECI_ID = c.RECI_ID "
                          "join PUNTO_VENTA_CUENTA a on a.PTVT_ID = r.PTVT_ID and a.LIBRO = c.LIBRO "
                          "where (d.DEBITO > 0 and d.CUENTA <> a.CTA_CAJA) "
                          "or (d.CREDITO > 0 and d.CUENTA <> a.CTA_CLIENTES) "
                          "or d.DEBITO + d.CREDITO = 0"),
              0);
    // 4 * 36 = 144 lines: 72 vouchers with two lines each, one debit and one credit.
    EXPECT_EQ(clerk.rows("COMPROBANTE_DET"), 4 * 36);
    // Sums are scaled by 100 and cast to integer so that money compares as whole cents; for
    // example, 150.25 counts as 15025.
    const int receipts = clerk.count("select cast(sum(RECI_VALOR) * 100 as integer) as N from RECIBO_CAJA");
    for (const char* book : {"O", "N"}) {
        const std::string lines = std::string("from COMPROBANTE_DET d join COMPROBANTE c on c.COMP_ID = d.COMP_ID "
                                              "where c.LIBRO = '") + book + "'";
        // In each book, both the debits and the credits must add up to the total of all receipts.
        EXPECT_EQ(clerk.count("select cast(sum(d.DEBITO) * 100 as integer) as N " + lines), receipts) << book;
        EXPECT_EQ(clerk.count("select cast(sum(d.CREDITO) * 100 as integer) as N " + lines), receipts) << book;
    }
}

// The program closes its window as soon as a run returns rows, so a receipt
// left behind with a reason would go unseen: the run fails instead, naming
// the point of sale and the books, and keeps nothing.
TEST_F(Posting, APointOfSaleWithoutAccountsStopsTheWholeRunAndNamesItself)
{
    // Point 4 has no accounts in either book and point 5 has only ordinary ones. Receipts 9001 to
    // 9003 on those points join the 30 receipts of the 7th.
    runSql(login, "INSERT INTO PUNTO_VENTA (PTVT_ID, BODE_COD, PTVT_NOM, PREF_PRE) VALUES (4, '04', 'Caja nueva', 'CX04');\n"
                  "INSERT INTO PUNTO_VENTA (PTVT_ID, BODE_COD, PTVT_NOM, PREF_PRE) VALUES (5, '05', 'Caja local', 'CL05');\n"
                  "INSERT INTO PUNTO_VENTA_CUENTA (PTVT_ID, LIBRO, CTA_CAJA, CTA_CLIENTES) VALUES (5, 'O', '11050505', '13050501');\n"
                  "INSERT INTO RECIBO_CAJA VALUES (9001, 'CX04', '000001', DATE '2024-03-07', 4, 7001, 150.25);\n"
                  "INSERT INTO RECIBO_CAJA VALUES (9002, 'CX04', '000002', DATE '2024-03-07', 4, 7002, 80.00);\n"
                  "INSERT INTO RECIBO_CAJA VALUES (9003, 'CL05', '000001', DATE '2024-03-07', 5, 7003, 99.99);");
    Session clerk(login);

    struct Case {
        const char* sql;
        const char* named; // the point of sale and the books in the error
    };
    // Each case expects the error to name the point of sale and the book that lacks accounts. The
    // third case restricts the run to CL05, whose point has ordinary accounts but no NIIF ones.
    const Case refused[] = {
        {"select * from recibos_sin_contabilidad('2024/03/07', '2024/03/07', '')", "4 (Caja nueva) no tiene cuentas en los libros ordinarios"},
        {"select * from recibos_sin_contabilidad_niif('2024/03/07', '2024/03/07', '')", "4 (Caja nueva) no tiene cuentas en los libros NIIF"},
        {"select * from recibos_sin_contabilidad_niif('2024/03/07', '2024/03/07', 'CL05')", "5 (Caja local) no tiene cuentas en los libros NIIF"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.sql);
        try {
            // The select must throw; reaching the next line counts as a failure.
            clerk.select(c.sql);
            ADD_FAILURE() << "the run went through";
        } catch (const dbx::EDatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("El punto de venta ") + c.named +
                                                 "; no se contabilizaron recibos"),
                      std::string::npos)
                << e.what();
        }
        // Not even the points of sale that have their accounts were posted.
        EXPECT_EQ(clerk.rows("COMPROBANTE"), 0);
        EXPECT_EQ(clerk.rows("COMPROBANTE_DET"), 0);
    }
    // A run whose receipts all have their accounts is not held up by others.
    EXPECT_EQ(clerk.select("select * from recibos_sin_contabilidad_niif('2024/03/07', '2024/03/07', 'CP01')").size(), 10u);

    clerk.connection().Close(); // the embedded engine lets one process at a time open the file
    // These inserts supply the missing accounts: point 4 in both books and point 5 in NIIF.
    runSql(login, "INSERT INTO PUNTO_VENTA_CUENTA (PTVT_ID, LIBRO, CTA_CAJA, CTA_CLIENTES) VALUES (4, 'O', '11050504', '13050501');\n"
                  "INSERT INTO PUNTO_VENTA_CUENTA (PTVT_ID, LIBRO, CTA_CAJA, CTA_CLIENTES) VALUES (4, 'N', '11051004', '13051001');\n"
                  "INSERT INTO PUNTO_VENTA_CUENTA (PTVT_ID, LIBRO, CTA_CAJA, CTA_CLIENTES) VALUES (5, 'N', '11051005', '13051001');");
    for (bool niif : {false, true}) {
        SCOPED_TRACE(niif ? "NIIF" : "ordinary");
        auto posted = clerk.post(kDay, niif);
        // Ordinary gives 30 + 3 = 33. NIIF gives 23, because the CP01 run above already posted 10
        // of the 30 in NIIF.
        EXPECT_EQ(posted.size(), niif ? 23u : 33u);
        std::set<int> ours;
        for (const auto& r : posted) {
            EXPECT_EQ(r.estado, "CONTABILIZADO");
            EXPECT_TRUE(r.idc.has_value());
            // Ids above 9000 are the three receipts inserted by this test.
            if (r.id > 9000)
                ours.insert(r.id);
        }
        EXPECT_EQ(ours, (std::set<int>{9001, 9002, 9003}));
        EXPECT_TRUE(clerk.post(kDay, niif).empty());
    }
    // Each book ends with 33 vouchers; in NIIF that is 10 + 23.
    EXPECT_EQ(vouchers(clerk, 'O'), 33);
    EXPECT_EQ(vouchers(clerk, 'N'), 33);
}

TEST_F(Posting, TheThirdArgumentPostsOnlyThatPrefix)
{
    Session clerk(login);
    // The prefix-limited run posts only CN02's 10 receipts, which leaves 20 for the full run of
    // the day.
    auto one = clerk.select("select * from recibos_sin_contabilidad('2024/03/07', '2024/03/07', 'CN02')");
    ASSERT_EQ(one.size(), 10u);
    for (const auto& r : one)
        EXPECT_EQ(r.pref, "CN02");
    EXPECT_EQ(clerk.post(kDay, false).size(), 20u);
}

TEST_F(Posting, AnErrorUndoesTheWholeRun)
{
    // A voucher already holding the number that the fifth posting will take.
    runSql(login, "INSERT INTO COMPROBANTE (COMP_ID, LIBRO, COMP_FEC) VALUES (5, 'O', DATE '2024-01-01');");
    Session clerk(login);
    try {
        // The run hits the planted COMP_ID and fails with a key violation.
        clerk.post(kDay, false);
        ADD_FAILURE() << "the posting went through";
    } catch (const dbx::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos) << e.what();
    }
    // The planted voucher has no receipt, so it is not counted. Any voucher with a receipt would
    // be a leftover of the failed run.
    EXPECT_EQ(clerk.rows("COMPROBANTE where RECI_ID is not null"), 0);
    EXPECT_EQ(clerk.rows("COMPROBANTE_DET"), 0);

    // A second run succeeds, and its 30 vouchers plus the planted one make 31.
    EXPECT_EQ(clerk.post(kDay, false).size(), 30u);
    EXPECT_EQ(vouchers(clerk, 'O'), 31);
}

TEST_F(Posting, TheEngineRefusesASecondVoucherOfAReceiptInOneBook)
{
    {
        // The session is scoped so that it closes before runSql opens the file, because the
        // embedded engine allows one process at a time.
        Session clerk(login);
        ASSERT_EQ(clerk.post(kDay, false).size(), 30u);
    }
    try {
        // A second 'O' voucher for receipt 1 must be refused by UQ_COMPROBANTE_RECIBO, an error
        // that runSql reports as std::runtime_error.
        runSql(login, "INSERT INTO COMPROBANTE (COMP_ID, LIBRO, COMP_FEC, RECI_ID) VALUES (900, 'O', DATE '2024-03-07', 1);");
        ADD_FAILURE() << "a second voucher of receipt 1 was written";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("UQ_COMPROBANTE_RECIBO"), std::string::npos) << e.what();
    }
    // The same receipt in 'N' is accepted, which shows that the constraint is per receipt and
    // book.
    runSql(login, "INSERT INTO COMPROBANTE (COMP_ID, LIBRO, COMP_FEC, RECI_ID) VALUES (900, 'N', DATE '2024-03-07', 1);");
}

} // namespace
