// The posting procedures on a Firebird server on loopback, started for the
// test run by scripts/lib/fbserver.sh: logins, clerks posting at once, and a
// clerk's program killed half-way.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <thread>

#include "company.h"
#include "process.h"

using namespace testsupport;

namespace {

const char* const kDay = "2024/03/07";

// Builds 20 characters, each drawn from a 57-symbol alphabet; the modulus 57 is the alphabet's
// length.
std::string randomPassword()
{
    std::random_device rd;
    const char* const alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::string pw;
    for (int i = 0; i < 20; ++i)
        pw += alphabet[rd() % 57];
    return pw;
}

// A clerk's program, connected and waiting for the word to post.
std::unique_ptr<Child> startPoster(const Login& l, bool niif)
{
    // The poster gets the database, user, book and day as arguments and the password as its first
    // line of input. The function then waits for "ready" and throws with whatever line came
    // instead.
    auto c = std::make_unique<Child>(std::vector<std::string>{DB_POSTER, l.database, l.user, niif ? "NIIF" : "ORDINARY", kDay});
    c->write(l.password + "\n");
    std::string ready = c->readLine();
    if (ready != "ready")
        throw std::runtime_error("poster did not connect: " + ready);
    return c;
}

// Holds the receipt ids in the order the poster printed them and the distinct states it reported.
struct Posted {
    std::vector<int> ids;
    std::set<std::string> states;
};

// Waits for the poster to exit with status 0. It then reads lines such as "17 CONTABILIZADO" into
// ids and states, skips lines that don't start with a number, and checks that the final "done N"
// line matches the number of ids.
Posted finish(Child& c)
{
    std::string out;
    int status = c.wait(&out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    Posted p;
    std::istringstream in(out);
    bool done = false;
    for (std::string line; std::getline(in, line);) {
        // A prefix test: rfind from position 0 only matches at the start of the line.
        if (line.rfind("done ", 0) == 0) {
            done = true;
            EXPECT_EQ(std::stoul(line.substr(5)), p.ids.size());
            continue;
        }
        std::istringstream f(line);
        int id = 0;
        std::string state;
        if (f >> id >> state) {
            p.ids.push_back(id);
            p.states.insert(state);
        }
    }
    EXPECT_TRUE(done) << out;
    return p;
}

TEST(LoopbackServer, AWrongPasswordGivesTheServersText)
{
    TempCompany company{TempCompany::OnLoopbackServer};
    Login l = company.login();
    makeCompany(l, 1, "2024-03-07", true);
    // Prefixing "x" makes the password wrong; the server's text must appear in the error and the
    // connection must stay closed.
    l.password = "x" + l.password;
    Session s(l);
    try {
        s.connection().Open();
        ADD_FAILURE() << "connected with a wrong password";
    } catch (const dbx::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("Your user name and password are not defined. "
                                             "Ask your database administrator to set up a Firebird login."),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(s.connection().Connected());
}

TEST(LoopbackServer, ClerksPostingTheSameDateAtOncePostEachReceiptOnce)
{
    // Four posters, two per book, each print "ready" before any of them gets "go", so their runs
    // overlap.
    const int receipts = 20000;
    TempCompany company{TempCompany::OnLoopbackServer};
    Login l = company.login();
    makeCompany(l, receipts, "2024-03-07", true);

    // Two clerks on each book, all told to go at the same moment.
    std::vector<std::pair<bool, std::unique_ptr<Child>>> posters;
    for (bool niif : {false, false, true, true})
        posters.emplace_back(niif, startPoster(l, niif));
    for (auto& p : posters)
        p.second->write("go\n");

    // A multiset keeps duplicates, so a receipt posted by both clerks of a book makes the size
    // larger than receipts. A clerk that finds nothing left returns no ids, which is why its
    // states are only checked when it posted something.
    std::map<bool, std::multiset<int>> byBook;
    for (auto& [niif, child] : posters) {
        Posted p = finish(*child);
        if (!p.ids.empty()) {
            EXPECT_EQ(p.states, std::set<std::string>{"CONTABILIZADO"});
        }
        byBook[niif].insert(p.ids.begin(), p.ids.end());
    }
    Session check(l);
    for (bool niif : {false, true}) {
        SCOPED_TRACE(niif ? "NIIF" : "ordinary");
        const auto& ids = byBook[niif];
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(receipts));
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), static_cast<std::size_t>(receipts));
        const std::string book = niif ? "'N'" : "'O'";
        EXPECT_EQ(check.rows("COMPROBANTE where LIBRO = " + book), receipts);
        // Each receipt must have exactly one voucher in that book.
        EXPECT_EQ(check.count("select cast(count(distinct RECI_ID) as integer) as N from COMPROBANTE where LIBRO = " + book),
                  receipts);
        EXPECT_TRUE(check.post(kDay, niif).empty());
    }
}

TEST(LoopbackServer, AClerkKilledHalfWayLeavesNothingAndTheNextRunPostsAll)
{
    // 100000 receipts make the run last long enough to be killed part-way through.
    const int receipts = 100000;
    TempCompany company{TempCompany::OnLoopbackServer};
    Login l = company.login();
    makeCompany(l, receipts, "2024-03-07", true);
    Session watch(l);

    auto poster = startPoster(l, false);
    poster->write("go\n");
    // Kill it once its posting has written records, long before it ends.
    const std::string written = "select cast(coalesce(sum(r.MON$RECORD_INSERTS), 0) as integer) as N "
                                "from MON$ATTACHMENTS a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                                "where a.MON$REMOTE_PID = " + std::to_string(poster->pid());
    // Polls the server's monitoring tables every 5 ms, for up to two minutes, until the poster's
    // attachment has inserted records.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int inserts = 0;
    while ((inserts = watch.count(written)) == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(inserts, 0) << "the posting never started";
    // SIGKILL gives the poster no chance to commit or to detach cleanly.
    kill(poster->pid(), SIGKILL);
    std::string out;
    int status = poster->wait(&out);
    // A normal exit would mean the posting finished before the kill, and the test could not show a
    // rollback.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the posting ended before the kill: " << out;
    // A full run inserts 3 records per receipt (one voucher and two lines), so fewer inserts than
    // that means it was cut short.
    EXPECT_LT(inserts, 3 * receipts);

    // The server discarded everything the dead attachment wrote.
    EXPECT_EQ(watch.rows("COMPROBANTE"), 0);
    EXPECT_EQ(watch.rows("COMPROBANTE_DET"), 0);

    Session clerk(l);
    auto posted = clerk.post(kDay, false);
    ASSERT_EQ(posted.size(), static_cast<std::size_t>(receipts));
    std::set<int> ids;
    for (const auto& r : posted) {
        ids.insert(r.id);
        if (r.estado != "CONTABILIZADO")
            FAIL() << r.id << ": " << r.estado;
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(receipts));
    EXPECT_EQ(watch.rows("COMPROBANTE where LIBRO = 'O'"), receipts);
    EXPECT_EQ(watch.rows("COMPROBANTE_DET"), 2 * receipts);
    EXPECT_TRUE(clerk.post(kDay, false).empty());
}

TEST(LoopbackServer, AClerkWithTheRolePostsAndReachesNothingElse)
{
    TempCompany company{TempCompany::OnLoopbackServer};
    Login l = company.login();
    makeCompany(l, 50, "2024-03-07", true);
    const std::string pw = randomPassword();
    // Creates the CAJERO login with a random password under the Srp plugin, commits, and grants
    // RoleName.
    runSql(l, "CREATE OR ALTER USER CAJERO PASSWORD '" + pw + "' USING PLUGIN Srp;\nCOMMIT;\nGRANT RoleName TO CAJERO;");
    const Login clerkLogin{l.database, "CAJERO", pw};

    Session clerk(clerkLogin);
    // With the role the clerk can read the points of sale and post 50 receipts in each book.
    EXPECT_EQ(clerk.rows("PUNTO_VENTA"), 3);
    for (bool niif : {false, true}) {
        auto posted = clerk.post(kDay, niif);
        ASSERT_EQ(posted.size(), 50u);
        for (const auto& r : posted)
            EXPECT_EQ(r.estado, "CONTABILIZADO");
    }
    try {
        // Reading COMPROBANTE directly must be refused even with the role.
        clerk.rows("COMPROBANTE");
        ADD_FAILURE() << "the clerk read the vouchers directly";
    } catch (const dbx::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("no permission for SELECT access to TABLE COMPROBANTE"), std::string::npos)
            << e.what();
    }

    // Without the role the clerk cannot post at all.
    runSql(l, "INSERT INTO RECIBO_CAJA VALUES (9001, 'CP01', '900001', DATE '2024-03-07', 1, 7001, 10.00);");
    Session noRole(clerkLogin);
    noRole.connection().SetParam("RoleName", "");
    try {
        noRole.post(kDay, false);
        ADD_FAILURE() << "posted without the role";
    } catch (const dbx::EDatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("no permission for EXECUTE access to PROCEDURE RECIBOS_SIN_CONTABILIDAD"),
                  std::string::npos)
            << e.what();
    }
    // The receipt inserted above is the only one still pending, so the clerk with the role posts
    // exactly it.
    EXPECT_EQ(clerk.post(kDay, false).size(), 1u);
}

} // namespace
