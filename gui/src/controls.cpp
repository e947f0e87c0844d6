/*
 * Small widget helpers: a combo box that can show a text not among its items, icons read from
 * picture files, a short date format reduced to numeric fields, and a key code translation.
 * setComboText and comboText share a dynamic property on the box, so a text set from outside the
 * list reads back through comboText. readPicture throws plat::Exception when a picture cannot be
 * read, and both icon helpers pass that on to their caller.
 */
#include "platgui/controls.h"

#include "plat/exception.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QStringList>

namespace platgui {
namespace {
// Name of the dynamic property that holds a text not found among the box's items.
const char* const kOutsideText = "platguiComboText";
}

void setComboText(QComboBox* box, const QString& text)
{
    // An exact, case-sensitive match only. If "Other" is not an item, i is -1: the selection is
    // cleared, the placeholder shows "Other" and the property keeps it. If it is an item, both are
    // cleared.
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setProperty(kOutsideText, i < 0 ? QVariant(text) : QVariant());
    box->setPlaceholderText(i < 0 ? text : QString());
    box->setCurrentIndex(i);
}

QString comboText(const QComboBox* box)
{
    if (box->currentIndex() >= 0)
        return box->currentText();
    // No item is chosen, so the kept text is returned, or an empty string when setComboText never
    // stored one.
    return box->property(kOutsideText).toString();
}

namespace {
// Read by the format that the file's suffix names: left to guess, the reader
// would load and ask every image format plugin first.
QImage readPicture(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    // A missing file and undecodable data both give a null image.
    if (image.isNull())
        throw plat::Exception("Cannot read the picture " + path.toStdString());
    return image;
}
} // namespace

QIcon pictureIcon(const QString& path)
{
    return QIcon(QPixmap::fromImage(readPicture(path)));
}

QIcon glyphIcon(const QString& path)
{
    QImage image = readPicture(path);
    // ARGB32 lets each scan line be walked as an array of QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The bottom-left pixel's colour is the key: every pixel of exactly that colour becomes 0,
    // fully transparent. The image is never null here, because readPicture throws first.
    const QRgb transparent = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == transparent)
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(image));
}

// Without a day or month name, literals stay and the year widens: "d.M.yy" gives "d.M.yyyy". With
// one, for example "dddd, d MMMM yyyy", the weekday is dropped and the month becomes MM. No
// punctuation lies between the kept fields, so they are joined by '/': "d/MM/yyyy".
QString numericDateFormat(const QString& format)
{
    struct Part {
        QChar field; // 'd', 'M' or 'y'; null for literal text
        qsizetype count = 0;
        QString text; // literal text as written, quotes kept
        QString bare; // the literal's unquoted characters
    };
    QList<Part> parts;
    auto literal = [&parts](const QString& text, const QString& bare) {
        // Adjacent literal characters merge into one part.
        if (parts.isEmpty() || !parts.back().field.isNull())
            parts.push_back({});
        parts.back().text += text;
        parts.back().bare += bare;
    };
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = format[i];
        if (c == u'd' || c == u'M' || c == u'y') {
            qsizetype n = 1;
            while (i + n < size && format[i + n] == c)
                ++n;
            // A run of one letter is one field with its length, so "yyyy" has count 4.
            parts.push_back({c, n, {}, {}});
            i += n;
        } else if (c == u'\'') {
            qsizetype j = i + 1; // '' inside quotes is a quote
            while (j < size && (format[j] != u'\'' || (j + 1 < size && format[j + 1] == u'\'')))
                j += format[j] == u'\'' ? 2 : 1;
            // An unclosed quote runs to the end. Otherwise the closing quote is kept in the text.
            // The bare text is empty, so quoted characters never become the separator.
            j = qMin(j + 1, size);
            literal(format.mid(i, j - i), {});
            i = j;
        } else {
            literal(QString(c), QString(c));
            ++i;
        }
    }

    bool named = false;
    for (const Part& p : parts)
        named = named || ((p.field == u'd' || p.field == u'M') && p.count >= 3);

    QString out;
    QString fields;
    if (!named) {
        for (const Part& p : parts) {
            if (p.field.isNull())
                out += p.text;
            else
                out += p.field == u'y' ? QStringLiteral("yyyy") : QString(p.count, p.field);
            if (!p.field.isNull())
                fields += p.field;
        }
    } else {
        // The separator: the first punctuation mark between two numeric fields.
        QChar separator;
        QString between;
        QStringList kept;
        for (const Part& p : parts) {
            if (p.field.isNull()) {
                between += p.bare;
                continue;
            }
            if (p.field == u'd' && p.count >= 3) { // a weekday name
                between.clear();
                continue;
            }
            if (!kept.isEmpty() && separator.isNull())
                for (const QChar c : between)
                    if (c.isPunct()) {
                        separator = c;
                        break;
                    }
            between.clear();
            kept << (p.field == u'y' ? QStringLiteral("yyyy") : p.field == u'M' && p.count >= 3 ? QStringLiteral("MM") : QString(p.count, p.field));
            fields += p.field;
        }
        out = kept.join(separator.isNull() ? QChar(u'/') : separator);
    }
    // A format lacking a day, month or year falls back to this one.
    if (!fields.contains(u'd') || !fields.contains(u'M') || !fields.contains(u'y'))
        return QStringLiteral("dd/MM/yyyy");
    return out;
}

std::uint16_t virtualKey(int k)
{
    // F1 to F24 map to consecutive codes from 112, so F5 gives 116.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return std::uint16_t(112 + (k - Qt::Key_F1));
    // Qt's letter and digit key values are their ASCII codes and pass through unchanged.
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
        return std::uint16_t(k);
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Any key not listed maps to 0.
    default: return 0;
    }
}

} // namespace platgui
