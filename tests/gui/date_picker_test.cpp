// The window's date picker under the system locale this process was started
// with (LC_ALL): the numeric form that PICKER_FORMAT names, the whole year,
// and all of it inside the picker's stored width.
#include <QDateEdit>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "Plovex.h"
#include "plat/cmdline.h"
#include "plat/dialogs.h"
#include "platgui/application.h"
#include "shown.h"

class DatePickerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    testsupport::ShownBoxes shown_;

private slots:
    void initTestCase()
    {
        QFile hive(dir_.filePath("registry.reg"));
        QVERIFY(hive.open(QIODevice::WriteOnly));
        hive.write("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Orvik\\CorvaneERP2026]\r\n\"Directorio\"=\""
                   + dir_.path().toUtf8() + "\"\r\n");
        hive.close();
        qputenv("POS_REGISTRY_FILE", dir_.filePath("registry.reg").toUtf8());
        const char* const args[] = {"Pendrill"};
        plat::setProgramArguments(1, args);
    }

    void showsTheWholeNumericDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::newRow("stored date") << QDate(2003, 1, 20);
        QTest::newRow("two-digit day and month") << QDate(2003, 12, 28);
    }

    void showsTheWholeNumericDate()
    {
        QFETCH(QDate, date);
        const QString format = qEnvironmentVariable("PICKER_FORMAT");
        QVERIFY2(!format.isEmpty(), "PICKER_FORMAT names the form expected under this locale");

        Tfvandel w;
        w.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY2(shown_.isEmpty(), qPrintable(shown_.texts()));
        QDateEdit* picker = w.EFecIni;
        auto* edit = picker->findChild<QLineEdit*>();
        QVERIFY(edit);
        QCOMPARE(picker->size(), QSize(89, 21));
        QCOMPARE(picker->displayFormat(), format);

        picker->setDate(date);
        const QString text = edit->displayText();
        QCOMPARE(text, date.toString(format));
        QVERIFY2(text.contains(QLatin1String("2003")), qPrintable(text));

        // Nothing scrolled out of the field: with the cursor at either end of
        // the text, the two ends lie as far apart as the text is wide, and
        // both inside the field, which lies left of the drop-down button.
        auto cursorX = [&](int position) {
            edit->setCursorPosition(position);
            picker->grab(); // the field places its text as it paints
            return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int start = cursorX(0);
        const int end = cursorX(int(text.size()));
        QCOMPARE(end - start, edit->fontMetrics().horizontalAdvance(text));
        QVERIFY2(start >= 0 && end < edit->width(), qPrintable(QString("%1..%2 in %3").arg(start).arg(end).arg(edit->width())));
        QVERIFY(edit->geometry().right() < picker->width());
    }
};

int main(int argc, char** argv)
{
    platgui::Application app(argv[0]);
    app.setTitle(QStringLiteral("Contabilización ventas POS"));
    DatePickerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "date_picker_test.moc"
