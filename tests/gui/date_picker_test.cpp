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
#include "dbx/datasets.h"
#include "plat/cmdline.h"
#include "plat/dialogs.h"
#include "platgui/application.h"
#include "shown.h"

namespace {

// The date a picker's text shows under its display format, read on its own:
// day, month and year are the digit runs in the format's order; a year below
// 100 counts as 2000-2029 up to 29 and 1930-1999 from 30 on.
QDate shownDate(const QString& text, const QString& format)
{
    QList<int> runs;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype n = 0;
        while (i + n < text.size() && text[i + n].isDigit())
            ++n;
        if (n > 0)
            runs << text.mid(i, n).toInt();
        i += qMax<qsizetype>(n, 1);
    }
    QString order;
    for (const QChar c : format)
        if ((c == u'd' || c == u'M' || c == u'y') && !order.contains(c))
            order += c;
    if (runs.size() != 3 || order.size() != 3)
        return {};
    int year = runs[order.indexOf(u'y')];
    if (year < 100)
        year += year < 30 ? 2000 : 1900;
    return QDate(year, runs[order.indexOf(u'M')], runs[order.indexOf(u'd')]);
}

// 'd', 'M' or 'y': the field that a date format puts first.
char firstField(const QString& format)
{
    for (const QChar c : format)
        if (c == u'd' || c == u'M' || c == u'y')
            return char(c.unicode());
    return 0;
}

} // namespace

class DatePickerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    testsupport::ShownBoxes shown_;

    // The real window shown and active, its picker enabled, as after a
    // connect step.
    static void showWithPicker(Tfvandel& w)
    {
        w.create();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.EFecIni->setEnabled(true);
    }

    // The real window shown, its picker enabled and entered by Tab from the
    // company box, as after a connect step.
    static void enterPicker(Tfvandel& w)
    {
        showWithPicker(w);
        if (QTest::currentTestFailed())
            return;
        w.Cia->setFocus();
        QTest::keyClick(w.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.EFecIni);
    }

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
    // forms that put the day first (d/MM/yyyy, dd.MM.yyyy), for those that
    // put the month first (M/d/yyyy) or for those that put the year first
    // (yyyy/MM/dd); '<' enters the picker with Shift+Tab
    // from the NIIF box, otherwise it is entered with Tab from the company box;
    // '\n' is Enter. After every key the date read is the one the text shows.
    void typedDateGivesThatDate_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("expected");
        const QString format = qEnvironmentVariable("PICKER_FORMAT");
        QVERIFY2(!format.isEmpty(), "PICKER_FORMAT names the form expected under this locale");
        const char first = firstField(format);

        const QDate stored(2003, 1, 20), february(2026, 2, 15);
        struct Case {
            char first;
            const char* name;
            QDate start;
            const char* keys;
            QDate expected;
        };
        const Case cases[] = {
            {'d', "with slashes", stored, "30/06/2025", {2025, 6, 30}},
            {'d', "with dots", stored, "30.06.2025", {2025, 6, 30}},
            {'d', "one-digit day and month", stored, "3/6/2025", {2025, 6, 3}},
            {'d', "digits only", stored, "30062025", {2025, 6, 30}},
            {'d', "Shift+Tab in", stored, "<30/06/2025", {2025, 6, 30}},
            {'d', "a day February lacks, typed in February", february, "30/06/2025", {2025, 6, 30}},
            {'d', "29 February of a leap year, typed in a common year", stored, "29/02/2028", {2028, 2, 29}},
            {'d', "a day the month lacks: its last day", stored, "31/04/2025", {2025, 4, 30}},
            {'d', "two-digit year", stored, "30/06/25", {2025, 6, 30}},
            {'d', "two-digit year of the last century", stored, "30/06/99", {1999, 6, 30}},
            {'d', "last two-digit year of this century", stored, "1/1/29", {2029, 1, 1}},
            {'d', "first two-digit year of the last century", stored, "1/1/30", {1930, 1, 1}},
            {'d', "one-digit year", stored, "3/6/5", {2005, 6, 3}},
            {'d', "three-digit year: as written", stored, "30/06/202", {202, 6, 30}},
            {'d', "two-digit year, Enter", stored, "30/06/25\n", {2025, 6, 30}},
            {'d', "a day February lacks, two-digit year, Enter", stored, "29/02/28\n", {2028, 2, 29}},
            {'M', "with slashes", stored, "6/30/2025", {2025, 6, 30}},
            {'M', "with dots", stored, "6.30.2025", {2025, 6, 30}},
            {'M', "one-digit month and day", stored, "3/6/2025", {2025, 3, 6}},
            {'M', "digits only", stored, "06302025", {2025, 6, 30}},
            {'M', "Shift+Tab in", stored, "<6/30/2025", {2025, 6, 30}},
            {'M', "typed in February", february, "6/30/2025", {2025, 6, 30}},
            {'M', "29 February of a leap year, typed in a common year", stored, "2/29/2028", {2028, 2, 29}},
            {'M', "two-digit year", stored, "6/30/25", {2025, 6, 30}},
            {'M', "two-digit year of the last century", stored, "6/30/99", {1999, 6, 30}},
            {'M', "one-digit year", stored, "3/6/5", {2005, 3, 6}},
            {'M', "three-digit year: as written", stored, "6/30/202", {202, 6, 30}},
            {'M', "a day February lacks, two-digit year, Enter", stored, "2/29/28\n", {2028, 2, 29}},
            {'y', "four-digit year", stored, "2025/06/30", {2025, 6, 30}},
            {'y', "digits only", stored, "20250630", {2025, 6, 30}},
            {'y', "two-digit year", stored, "25-6-30", {2025, 6, 30}},
            {'y', "one-digit year", stored, "5/6/3", {2005, 6, 3}},
            {'y', "three-digit year: as written", stored, "202/6/30", {202, 6, 30}},
        };
        for (const Case& c : cases)
            if (c.first == first)
                QTest::newRow(c.name) << c.start << QString::fromLatin1(c.keys) << c.expected;
    }

    void typedDateGivesThatDate()
    {
        QFETCH(QDate, start);
        QFETCH(QString, keys);
        QFETCH(QDate, expected);

        Tfvandel w;
        showWithPicker(w);
        if (QTest::currentTestFailed())
            return;
        QDateEdit* picker = w.EFecIni;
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
        const QLineEdit* edit = picker->findChild<QLineEdit*>();
        const QString format = picker->displayFormat();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QChar c = keys[i];
            if (c == u'\n')
                QTest::keyClick(window, Qt::Key_Return);
            else
                QTest::keyClick(window, c.toLatin1());
            const QString typed = keys.left(i + 1);
            QVERIFY2(QApplication::focusWidget() == picker, qPrintable(QString("left after %1").arg(typed)));
            QVERIFY2(picker->date() == shownDate(edit->text(), format),
                     qPrintable(QString("after %1 the text shows %2, the date is %3").arg(typed, edit->text(), picker->date().toString(Qt::ISODate))));
        }
        QCOMPARE(picker->date(), expected);
        // Enter writes the whole year into the text; before it, the year as typed.
        if (keys.endsWith(u'\n'))
            QCOMPARE(edit->text(), expected.toString(format));

        // Still one stop of the tab order, the text now shows the whole date,
        // and the date stays as typed.
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ckNiif);
        QCOMPARE(edit->text(), expected.toString(format));
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), w.Cia);
        QCOMPARE(picker->date(), expected);
    }

    // F2 reaches the window before the picker and leaves the focus in it, so
    // the year may still be as typed: the select posts the date the text shows.
    void f2PostsTheDateShown_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QDate>("posted");
        QTest::newRow("two-digit year") << "25" << QDate(2025, 6, 30);
        QTest::newRow("two-digit year of the last century") << "99" << QDate(1999, 6, 30);
        QTest::newRow("one digit of four") << "2" << QDate(2002, 6, 30);
        QTest::newRow("three digits of four") << "202" << QDate(202, 6, 30);
        QTest::newRow("four digits") << "2025" << QDate(2025, 6, 30);
    }

    void f2PostsTheDateShown()
    {
        QFETCH(QString, year);
        QFETCH(QDate, posted);

        Tfvandel w;
        enterPicker(w);
        if (QTest::currentTestFailed())
            return;
        QDateEdit* picker = w.EFecIni;
        QWindow* window = w.windowHandle();
        const QString format = picker->displayFormat();
        const char first = firstField(format);
        const QString keys = first == 'd' ? "30/06/" + year : first == 'M' ? "06/30/" + year : year + "/06/30";
        for (const QChar c : keys)
            QTest::keyClick(window, c.toLatin1());
        const QString shown = picker->findChild<QLineEdit*>()->text();
        QCOMPARE(shownDate(shown, format), posted);

        shown_.restart();
        QTest::keyClick(window, Qt::Key_F2);
        // No database behind the window: the run ends in the error box.
        QCOMPARE(shown_.size(), 1);
        QCOMPARE(shown_[0].kind, plat::DialogKind::Error);
        QCOMPARE(QString::fromStdString(w.CRepArticulos->CommandText),
                 QString("select * from recibos_sin_contabilidad('%1', '%1', '')").arg(posted.toString("yyyy/MM/dd")));
        QCOMPARE(QApplication::focusWidget(), picker);
    }

    // A part rubbed out leaves the text showing no date; F2 then posts the
    // date the picker held, and the picker shows it again.
    void f2AfterAPartIsRubbedOutShowsTheDatePosted()
    {
        Tfvandel w;
        enterPicker(w);
        if (QTest::currentTestFailed())
            return;
        QDateEdit* picker = w.EFecIni;
        QWindow* window = w.windowHandle();
        const QString format = picker->displayFormat();
        const char first = firstField(format);
        const QString keys = first == 'd' ? "30/06/2025" : first == 'M' ? "06/30/2025" : "2025/06/30";
        for (const QChar c : keys)
            QTest::keyClick(window, c.toLatin1());
        auto* edit = picker->findChild<QLineEdit*>();
        const int last = first == 'y' ? 2 : 4;
        for (int i = 0; i < last; ++i)
            QTest::keyClick(window, Qt::Key_Backspace);
        QVERIFY2(!shownDate(edit->text(), format).isValid(), qPrintable(edit->text()));

        shown_.restart();
        QTest::keyClick(window, Qt::Key_F2);
        QCOMPARE(shown_.size(), 1);
        const QDate posted = shownDate(edit->text(), format);
        QVERIFY2(posted.isValid(), qPrintable(edit->text()));
        QCOMPARE(picker->date(), posted);
        QCOMPARE(QString::fromStdString(w.CRepArticulos->CommandText),
                 QString("select * from recibos_sin_contabilidad('%1', '%1', '')").arg(posted.toString("yyyy/MM/dd")));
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
        showWithPicker(w);
        if (QTest::currentTestFailed())
            return;
        QDateEdit* picker = w.EFecIni;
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
