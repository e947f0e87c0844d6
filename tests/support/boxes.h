#pragma once
// The program's boxes taken over for a test: each box is recorded instead
// of shown and answered at once. Over the platform floor's dialog hook
// only, without Qt, so that the Windows build of the platform tests uses it
// too.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plat/dialogs.h"

namespace testsupport {

// One Record per box, made from the box's kind and UTF-8 text. The hook
// found is put back when the recorder goes.
template <class Record, class List = std::vector<Record>>
class BoxLog {
public:
    using Make = std::function<Record(plat::DialogKind, const std::string&)>;

    explicit BoxLog(Make make) : make_(std::move(make)) { previous_ = plat::setDialogHook(hook()); }
    ~BoxLog() { plat::setDialogHook(std::move(previous_)); }
    BoxLog(const BoxLog&) = delete;
    BoxLog& operator=(const BoxLog&) = delete;

    // Forgets the boxes and takes them over again, for the next test after
    // one that put the real boxes in.
    void restart()
    {
        shown_.clear();
        plat::setDialogHook(hook());
    }
    void clear() { shown_.clear(); }

    const List& shown() const { return shown_; }
    auto size() const { return shown_.size(); }
    bool empty() const { return shown_.empty(); }
    bool isEmpty() const { return shown_.empty(); }
    const Record& operator[](std::size_t i) const { return shown_[i]; }
    // Box i, or an empty record when fewer were shown.
    Record value(std::size_t i) const { return i < std::size_t(shown_.size()) ? shown_[i] : Record{}; }

private:
    plat::DialogHook hook()
    {
        return [this](plat::DialogKind kind, const std::string& text) { shown_.push_back(make_(kind, text)); };
    }

    Make make_;
    List shown_;
    plat::DialogHook previous_;
};

struct Box {
    plat::DialogKind kind{};
    std::string text;
};

class BoxRecorder : public BoxLog<Box> {
public:
    BoxRecorder() : BoxLog([](plat::DialogKind kind, const std::string& text) { return Box{kind, text}; }) {}

    std::vector<std::string> messages() const { return texts(plat::DialogKind::Message); }
    std::vector<std::string> errors() const { return texts(plat::DialogKind::Error); }

private:
    std::vector<std::string> texts(plat::DialogKind kind) const
    {
        std::vector<std::string> out;
        for (const Box& b : shown())
            if (b.kind == kind)
                out.push_back(b.text);
        return out;
    }
};

} // namespace testsupport
