#include "platgui/layout_file.h"

#include "platgui/date_picker.h"

#include <QCoreApplication>
#include <QFile>
#include <QUiLoader>
#include <utility>

namespace platgui {
namespace {

// Reads the layout into an existing window: the root of the file is the form itself.
class Loader : public QUiLoader {
public:
    explicit Loader(QWidget* root) : root_(root) {}
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (!parent && root_) {
            QWidget* root = std::exchange(root_, nullptr);
            root->setObjectName(name);
            return root;
        }
        if (className == QLatin1String("QDateEdit") || className == QLatin1String("platgui::DatePicker")) {
            auto* picker = new DatePicker(parent);
            picker->setObjectName(name);
            return picker;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    QWidget* root_;
};

} // namespace

TForm::SetupUi layoutFile(const QString& path)
{
    return [path](QWidget* form) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw plat::Exception("Cannot read the layout " + path.toStdString());
        // The loader's constructor loads every Qt Designer plugin on the
        // library paths (the Qt Quick one maps Quick, QML and Network), and
        // the layout uses Qt's own widgets only: it is made while there are
        // no library paths.
        const QStringList libraryPaths = QCoreApplication::libraryPaths();
        QCoreApplication::setLibraryPaths({});
        Loader loader(form);
        QCoreApplication::setLibraryPaths(libraryPaths);
        if (loader.load(&file) != form)
            throw plat::Exception("Cannot read the layout " + path.toStdString() + ": "
                                  + loader.errorString().toStdString());
    };
}

} // namespace platgui
