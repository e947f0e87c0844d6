#include "platgui/ansi.h"

#include "plat/ansi.h"

#include <QList>
#include <QStringDecoder>

namespace platgui {

QString fromAnsi(const std::string& bytes)
{
#ifdef _WIN32
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
#else
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) // every character of the code page lies in the BMP
        *out++ = QChar(static_cast<char16_t>(plat::ansiChar(static_cast<unsigned char>(b))));
    return text;
#endif
}

std::string toAnsi(const QString& text)
{
#ifdef _WIN32
    return text.toLocal8Bit().toStdString();
#else
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // By code point: a character outside the BMP is one '?', not two.
    for (const char32_t c : text.toUcs4())
        bytes += plat::ansiByte(c);
    return bytes;
#endif
}

QString fromMessageText(const std::string& text)
{
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    return utf8.hasError() ? fromAnsi(text) : decoded;
}

} // namespace platgui
