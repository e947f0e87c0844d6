// Text between the program's bytes and the controls: the ANSI code page and
// the date picker's numeric form.
#include <QLocale>
#include <QTest>

#include "plat/ansi.h"
#include "platgui/ansi.h"
#include "platgui/controls.h"

class TextTest : public QObject {
    Q_OBJECT

private slots:
    // Every byte to its character and back; 0x80 to 0x9F as Windows-1252
    // has them, the five unassigned ones as the C1 control of that number.
    void everyByteRoundTrips()
    {
        // Indexed by b - 0x80, so byte 0x80 reads element 0 and byte 0x8D reads element 13, which
        // is the number 0x8D itself.
        const char16_t high[32] = {
            u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
            0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ',
        };
        std::string all;
        QString expected;
        // Builds all 256 bytes in order, NUL included, and the text the decoder should give for
        // them.
        for (int b = 0; b < 256; ++b) {
            all += static_cast<char>(b);
            // Bytes outside 0x80 to 0x9F map to the code point of the same number. For example,
            // 0xF1 becomes U+00F1, while 0x80 becomes high[0].
            expected += QChar(b >= 0x80 && b < 0xA0 ? high[b - 0x80] : char16_t(b));
        }
        const QString text = platgui::fromAnsi(all);
        QCOMPARE(text, expected);
        // Encoding the decoded text must give back the same 256 bytes, so each conversion must
        // undo the other.
        QCOMPARE(platgui::toAnsi(text), all);
        // As the database client gets it.
        QCOMPARE(QByteArray::fromStdString(plat::ansiToUtf8(all)), expected.toUtf8());
    }

    void charactersWithoutAByteBecomeAQuestionMark_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("euro sign") << QStringLiteral("clave€1") << QByteArray("clave\x80" "1");
        QTest::newRow("C1 control that 0x80 does not stand for") << QString(QChar(0x80)) << QByteArray("?");
        QTest::newRow("outside the code page") << QStringLiteral("Ωā") << QByteArray("??");
        QTest::newRow("outside the BMP: one character") << QStringLiteral("a😀b") << QByteArray("a?b");
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
        // The explicit length 2 keeps the leading NUL in the expected bytes; without it,
        // QByteArray would stop at the NUL and be empty.
        QTest::newRow("NUL kept") << QString(QChar(0)) + QStringLiteral("ñ") << QByteArray("\0\xF1", 2);
    }

    void charactersWithoutAByteBecomeAQuestionMark()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(QByteArray::fromStdString(platgui::toAnsi(text)), bytes);
    }

    // The boxes take the program's UTF-8 messages and errors that carry
    // ANSI bytes from the database or the file system.
    void boxTextIsUtf8OrAnsi()
    {
        QCOMPARE(platgui::fromMessageText("No se encontr\xC3\xB3 la Clave"), QStringLiteral("No se encontró la Clave"));
        QCOMPARE(platgui::fromMessageText("I/O error for file /datos/\x80\xF1/corvane.fdb."),
                 QStringLiteral("I/O error for file /datos/€ñ/corvane.fdb."));
        // Empty input must come back as an empty string.
        QCOMPARE(platgui::fromMessageText(""), QString());
    }

    void numericDateFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("numeric");
        // These five rows take their formats from Qt's locale data, so the expected values follow
        // that data.
        QTest::newRow("C") << QLocale::c().dateFormat(QLocale::ShortFormat) << "d/MM/yyyy";
        QTest::newRow("en_US") << QLocale("en_US").dateFormat(QLocale::ShortFormat) << "M/d/yyyy";
        QTest::newRow("en_GB") << QLocale("en_GB").dateFormat(QLocale::ShortFormat) << "dd/MM/yyyy";
        QTest::newRow("es_CO") << QLocale("es_CO").dateFormat(QLocale::ShortFormat) << "d/MM/yyyy";
        QTest::newRow("de_DE") << QLocale("de_DE").dateFormat(QLocale::ShortFormat) << "dd.MM.yyyy";
        // A two-digit year widens to yyyy, while the dots and spaces are kept as they are.
        QTest::newRow("numeric, year first, text kept") << "yy. M. d." << "yyyy. M. d.";
        QTest::newRow("quoted text kept") << "d.MM.yy 'г'." << "d.MM.yyyy 'г'.";
        QTest::newRow("month name, dashes") << "dd-MMM-yy" << "dd-MM-yyyy";
        // With both a weekday name and a full month name, the expected result is the plain
        // d/MM/yyyy form.
        QTest::newRow("weekday and month names") << "dddd, d 'de' MMMM 'de' yyyy" << "d/MM/yyyy";
        QTest::newRow("weekday before a numeric date") << "ddd d.M.yy" << "d.M.yyyy";
        // A format with no day, and an empty format, both expect dd/MM/yyyy.
        QTest::newRow("no day") << "MMMM yyyy" << "dd/MM/yyyy";
        QTest::newRow("empty") << "" << "dd/MM/yyyy";
    }

    void numericDateFormat()
    {
        QFETCH(QString, format);
        QFETCH(QString, numeric);
        QCOMPARE(platgui::numericDateFormat(format), numeric);
    }
};

QTEST_GUILESS_MAIN(TextTest)
#include "text_test.moc"
