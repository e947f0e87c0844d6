// The window's date picker under the system locale this process was started
// with (LC_ALL): the numeric form that PICKER_FORMAT names, the whole year,
// and all of it inside the picker's stored width; a date typed into it as a
// clerk writes it in that form.
#include <QCalendarWidget>
#include <QCheckBox>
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
        // The picker is known by its own class, not taken for any date edit.
        QCOMPARE(picker->metaObject()->className(), "platgui::DatePicker");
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

    // Keys typed into the picker and the date they give. A row holds for the
    // forms that put the day first (d/MM/yyyy, dd.MM.yyyy) or for those that
    // put the month first (M/d/yyyy); '<' enters the picker with Shift+Tab
    // from the NIIF box, otherwise it is entered with Tab from the company box.
    void typedDateGivesThatDate_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("expected");
        const QString format = qEnvironmentVariable("PICKER_FORMAT");
        QVERIFY2(!format.isEmpty(), "PICKER_FORMAT names the form expected under this locale");
        const bool dayFirst = format.indexOf(u'd') < format.indexOf(u'M');

        const QDate stored(2003, 1, 20), february(2026, 2, 15);
        struct Case {
            bool dayFirst;
            const char* name;
            QDate start;
            const char* keys;
            QDate expected;
        };
        const Case cases[] = {
            {true, "with slashes", stored, "30/06/2025", {2025, 6, 30}},
            {true, "with dots", stored, "30.06.2025", {2025, 6, 30}},
            {true, "one-digit day and month", stored, "3/6/2025", {2025, 6, 3}},
            {true, "digits only", stored, "30062025", {2025, 6, 30}},
            {true, "Shift+Tab in", stored, "<30/06/2025", {2025, 6, 30}},
            {true, "a day February lacks, typed in February", february, "30/06/2025", {2025, 6, 30}},
            {true, "29 February of a leap year, typed in a common year", stored, "29/02/2028", {2028, 2, 29}},
            {true, "a day the month lacks: its last day", stored, "31/04/2025", {2025, 4, 30}},
            {false, "with slashes", stored, "6/30/2025", {2025, 6, 30}},
            {false, "with dots", stored, "6.30.2025", {2025, 6, 30}},
            {false, "one-digit month and day", stored, "3/6/2025", {2025, 3, 6}},
            {false, "digits only", stored, "06302025", {2025, 6, 30}},
            {false, "Shift+Tab in", stored, "<6/30/2025", {2025, 6, 30}},
            {false, "typed in February", february, "6/30/2025", {2025, 6, 30}},
            {false, "29 February of a leap year, typed in a common year", stored, "2/29/2028", {2028, 2, 29}},
        };
        for (const Case& c : cases)
            if (c.dayFirst == dayFirst)
                QTest::newRow(c.name) << c.start << QString::fromLatin1(c.keys) << c.expected;
    }

    void typedDateGivesThatDate()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, expected);

        Tfvandel w;
        w.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QDateEdit* picker = w.EFecIni;
        picker->setEnabled(true);
        picker->setDate(start);
        // Keys go to the window as the keyboard sends them, so a key that
        // moved the focus on would land in another control.
        QWindow* window = w.windowHandle();
        if (keys.startsWith(u'<')) {
            keys.remove(0, 1);
            w.ckNiif->setFocus();
            QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        } else {
            w.Cia->setFocus();
            QTest::keyClick(window, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), picker);
        for (const QChar c : keys) {
            QTest::keyClick(window, c.toLatin1());
            QVERIFY2(QApplication::focusWidget() == picker, qPrintable(QString("left after '%1' of %2").arg(c).arg(keys)));
        }
        QCOMPARE(picker->date(), expected);
        QCOMPARE(picker->findChild<QLineEdit*>()->text(), expected.toString(picker->displayFormat()));

        // Still one stop of the tab order, and the date stays as typed.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ckNiif);
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.Cia);
        QCOMPARE(picker->date(), expected);
    }

    // F4 and Alt+Down drop the calendar down, as a Windows date picker does;
    // Alt+Up and Alt+Down never step the date.
    void keysDropTheCalendarDown_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
    }

    void keysDropTheCalendarDown()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);

        Tfvandel w;
        w.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QDateEdit* picker = w.EFecIni;
        picker->setEnabled(true);
        const QDate day(2025, 6, 30);
        picker->setDate(day);
        picker->setFocus(Qt::TabFocusReason);
        QWindow* window = w.windowHandle();

        QTest::keyClick(window, Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(picker->date(), day);
        QVERIFY(!QApplication::activePopupWidget());

        QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCalendarWidget* calendar = picker->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), calendar->window());
        QCOMPARE(calendar->selectedDate(), day);
        QCOMPARE(picker->date(), day);

        calendar->window()->close();
        QTRY_VERIFY(!calendar->isVisible());
        QCOMPARE(picker->date(), day);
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
