// The real program started with arguments, as a scheduled task starts it,
// offscreen, against a company database of the embedded engine.
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include "site.h"

using testsupport::Books;
using testsupport::Site;

class BatchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<Site> site_;
    qint64 slowestRunMs_ = 0;

    // A window left waiting shows nothing outside; it has had its chance to
    // post once it has outlived several whole batch runs.
    int graceMs() const { return int(qMax<qint64>(2500, 4 * slowestRunMs_)); }

private slots:
    void initTestCase()
    {
        site_ = std::make_unique<Site>();
        // The server argument is used as given, although the list lacks it.
        site_->writeServerList("/nowhere\r\n");
        site_->addReceipts("01", 0);
    }

    void batch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QChar>("book"); // the book posted to; none: the window waits
        QTest::newRow("S: NIIF books") << QStringList{"SERVER", "SYSDBA", "clave", "01", "S"} << QChar('N');
        QTest::newRow("s and a sixth: ordinary books") << QStringList{"SERVER", "SYSDBA", "clave", "01", "s", "S"}
                                                        << QChar('O');
        QTest::newRow("N: ordinary books") << QStringList{"SERVER", "SYSDBA", "clave", "01", "N"} << QChar('O');
        QTest::newRow("four arguments") << QStringList{"SERVER", "SYSDBA", "clave", "01"} << QChar();
        QTest::newRow("empty password") << QStringList{"SERVER", "SYSDBA", "", "01", "S"} << QChar();
        QTest::newRow("refused connection") << QStringList{"SERVER", "SYSDBA", "clave", "99", "S"} << QChar();
    }

    void batch()
    {
        QFETCH(QStringList, args);
        QFETCH(QChar, book);
        args.replace(0, QString::fromStdString(site_->server()));
        site_->addReceipts("01", 2);
        const Books before = site_->books("01");

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("POS_REGISTRY_FILE", QString::fromStdString(site_->hive()));
        p.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        p.start(QStringLiteral(PENDRILL_PATH), args);
        QVERIFY(p.waitForStarted());

        if (book.isNull()) {
            QVERIFY2(!p.waitForFinished(graceMs()), p.readAllStandardError().constData());
            // The engine keeps SIGTERM for itself once loaded.
            p.kill();
            p.waitForFinished();
            QCOMPARE(site_->books("01"), before);
            return;
        }

        QVERIFY2(p.waitForFinished(120000), "the batch did not end by itself");
        slowestRunMs_ = qMax(slowestRunMs_, clock.elapsed());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        QCOMPARE(site_->books("01"), before.posted(book.toLatin1()));
    }
};

QTEST_GUILESS_MAIN(BatchTest)
#include "batch_test.moc"
