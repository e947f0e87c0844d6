#pragma once
// The boxes of a window test: each one's text as Qt text, and whether the
// window under test was on screen when it showed.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "boxes.h"

namespace testsupport {

struct Shown {
    plat::DialogKind kind{};
    QString text;
    bool windowVisible = false;
};

class ShownBoxes : public BoxLog<Shown, QList<Shown>> {
public:
    // windowVisible: whether the window under test is on screen; none, never.
    explicit ShownBoxes(std::function<bool()> windowVisible = {})
        : BoxLog([visible = std::move(windowVisible)](plat::DialogKind kind, const std::string& text) {
              return Shown{kind, QString::fromStdString(text), visible && visible()};
          })
    {
    }

    // Every text shown, for a failure's report.
    QString texts() const
    {
        QStringList all;
        for (const Shown& s : shown())
            all << s.text;
        return all.join(" | ");
    }
};

} // namespace testsupport
