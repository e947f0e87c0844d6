#include "platgui/ansi.h"

namespace platgui {

QString fromAnsi(const std::string& bytes)
{
    const auto n = static_cast<qsizetype>(bytes.size());
#ifdef _WIN32
    return QString::fromLocal8Bit(bytes.data(), n);
#else
    return QString::fromLatin1(bytes.data(), n);
#endif
}

std::string toAnsi(const QString& text)
{
#ifdef _WIN32
    return text.toLocal8Bit().toStdString();
#else
    return text.toLatin1().toStdString();
#endif
}

} // namespace platgui
