#include "platgui/form.h"

#include "dbx/datasets.h"
#include "plat/dialogs.h"
#include "plat/stop.h"
#include "platgui/boxes.h"
#include "platgui/controls.h"
#include "platgui/dataset_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QHash>
#include <QTableView>
#include <utility>

namespace platgui {
namespace {

TForm::RoutineHook& routineHook()
{
    static TForm::RoutineHook hook;
    return hook;
}

// The application's main window: the first form created that still exists.
QPointer<TForm>& mainForm()
{
    static QPointer<TForm> form;
    return form;
}

QByteArray readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw plat::Exception("Cannot read the layout " + path.toStdString());
    return file.readAll();
}

std::string describe(const QObject* component, const QString& event)
{
    return (component->objectName() + QLatin1Char('.') + event).toStdString();
}

bool isNotify(const QMetaMethod& m)
{
    return m.parameterCount() == 1 && m.parameterMetaType(0) == QMetaType::fromType<QObject*>();
}

bool isKeyEvent(const QMetaMethod& m)
{
    return m.parameterCount() == 3 && m.parameterMetaType(0) == QMetaType::fromType<QObject*>()
        && m.parameterTypeName(1) == QMetaObject::normalizedType("quint16&")
        && m.parameterMetaType(2) == QMetaType::fromType<TShiftState>();
}

// The form's own window: a popup (a combo box's list) counts as part of the window it drops from.
// A calendar dropped down from a date picker takes the keyboard for itself,
// as a Windows date picker's does: Esc there closes the calendar, not the
// window. A dropped-down list leaves its keys to the box that owns it, and so
// to the window's key preview.
bool inDroppedCalendar(QWidget* w)
{
    QWidget* top = w->window();
    return top->windowType() == Qt::Popup && top->findChild<QCalendarWidget*>();
}

QWidget* owningWindow(QWidget* w)
{
    QWidget* top = w->window();
    while (top->windowType() == Qt::Popup && top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}

TShiftState shiftState(Qt::KeyboardModifiers mods)
{
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier)
        s |= ssShift;
    if (mods & Qt::AltModifier)
        s |= ssAlt;
    if (mods & Qt::ControlModifier)
        s |= ssCtrl;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// The stored layout names Windows font families ("MS Sans Serif", "Arial
// Narrow"). Where the system lacks one, every size and style asked of it
// would send the font database through fontconfig's whole fallback search
// (a substitution does not help: the missing family is searched first). So
// while the controls are built, each family that a control is given is
// checked at once, before any text is measured, and one the system lacks is
// replaced: by the face made to the same metrics where it is installed (text
// laid out for Arial Narrow fits in Liberation Sans Narrow), else by the
// application's own family.
class InstalledFamilies : public QObject {
public:
    InstalledFamilies() : standIn_(QApplication::font().family())
    {
        qApp->installEventFilter(this);
    }
    ~InstalledFamilies() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::FontChange && watched->isWidgetType())
            fix(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void fix(QWidget* w)
    {
        QFont font = w->font();
        if (!(font.resolveMask() & (QFont::FamilyResolved | QFont::FamiliesResolved)))
            return; // inherited: its owner's family is fixed already
        QStringList families = font.families();
        bool changed = false;
        for (QString& family : families) {
            const QString& installed = installedFace(family);
            changed = changed || installed != family;
            family = installed;
        }
        if (changed) {
            font.setFamilies(families);
            w->setFont(font);
        }
    }

    const QString& installedFace(const QString& family)
    {
        auto it = faces_.find(family);
        if (it != faces_.end())
            return *it;
        // The installed families as listed, not asked one by one: asking has
        // fontconfig resolve each name as an alias first.
        if (installed_.isEmpty())
            installed_ = QFontDatabase::families();
        auto isInstalled = [this](const QString& f) { return installed_.contains(f, Qt::CaseInsensitive); };
        // The faces that fontconfig itself offers as metric-compatible aliases.
        static const QHash<QString, QString> sameMetrics{
            {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("arial narrow"), QStringLiteral("Liberation Sans Narrow")},
            {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        };
        QString face = family;
        if (!family.isEmpty() && !isInstalled(family)) {
            const QString alike = sameMetrics.value(family.toLower());
            face = !alike.isEmpty() && isInstalled(alike) ? alike : standIn_;
        }
        return *faces_.insert(family, face);
    }

    const QString standIn_;
    QStringList installed_;
    QHash<QString, QString> faces_;
};

} // namespace

TForm::TForm(SetupUi setupUi, QString dataResource)
    : setupUi_(std::move(setupUi)), dataResource_(std::move(dataResource))
{
}

TForm::~TForm()
{
    onExit_.clear();
    // The grids' models let go of the data sets before the components go.
    // Nobody may hear of it: the derived window is already gone.
    static_assert(QtPrivate::HasQ_OBJECT_Macro<DataSetModel>::Value);
    for (auto* model : findChildren<DataSetModel*>()) {
        model->blockSignals(true);
        model->detach();
    }
}

TForm::RoutineHook TForm::setRoutineHook(RoutineHook hook)
{
    return std::exchange(routineHook(), std::move(hook));
}

const dbx::DataModule& TForm::dataModule() const
{
    if (!data_)
        throw plat::Exception("The form has no data layout");
    return *data_;
}

void TForm::create()
{
    readLayout();
    takeMembers();
    bindEvents();
    if (!mainForm())
        mainForm() = this;
    if (onCreate_)
        runNotify(onCreate_, this);
}

void TForm::readLayout()
{
    if (!dataResource_.isEmpty()) {
        data_ = std::make_unique<dbx::DataModule>();
        const QByteArray text = readResource(dataResource_);
        data_->load(text.toStdString());
    }
    // The Fusion style draws group box frames from a picture that it reads
    // without naming its format, which has every image format plugin loaded
    // and asked first; read now, while there are no library paths, the style
    // finds it in the pixmap cache.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    QPixmap().load(QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    QCoreApplication::setLibraryPaths(libraryPaths);
    {
        InstalledFamilies families;
        setupUi_(this);
    }
    const QString icon = property("Icon").toString();
    if (!icon.isEmpty())
        setWindowIcon(pictureIcon(icon));
    for (auto* button : findChildren<QAbstractButton*>()) {
        const QString glyph = button->property("Glyph").toString();
        if (!glyph.isEmpty())
            button->setIcon(glyphIcon(glyph));
    }
    connectGrids();
}

void TForm::connectGrids()
{
    for (auto* view : findChildren<QTableView*>()) {
        const QString source = view->property("DataSource").toString();
        if (source.isEmpty())
            continue;
        auto* ds = dataModule().find<dbx::TDataSource>(source.toStdString());
        QStringList fields;
        std::vector<int> widths;
        for (const QString& column : view->property("Columns").toString().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const auto parts = column.split(QLatin1Char(':'));
            fields << parts.value(0).trimmed();
            widths.push_back(parts.value(1).toInt());
        }
        view->setModel(new DataSetModel(ds, fields, view));
        fitColumns(view, widths);
    }
}

TForm::Binding TForm::bind(QObject* component, const QString& event, const QString& routine)
{
    const bool keyEvent = event == QLatin1String("OnKeyDown");
    const QMetaObject* mo = metaObject();
    for (int i = QWidget::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.name() == routine.toLatin1() && (keyEvent ? isKeyEvent(m) : isNotify(m)))
            return Binding{i, routine};
    }
    throw plat::Exception(describe(component, event) + " names " + routine.toStdString() + ", which "
                          + mo->className() + " has no routine of that name and kind");
}

void TForm::bindEvents()
{
    QList<QObject*> components = findChildren<QObject*>();
    components.prepend(this);
    for (QObject* c : components) {
        for (const QByteArray& name : c->dynamicPropertyNames()) {
            if (!name.startsWith("On"))
                continue;
            const QString event = QString::fromLatin1(name);
            const QString routine = c->property(name).toString();
            const Binding b = bind(c, event, routine);
            if (c == this && event == QLatin1String("OnCreate"))
                onCreate_ = b;
            else if (c == this && event == QLatin1String("OnActivate"))
                onActivate_ = b;
            else if (c == this && event == QLatin1String("OnClose"))
                onClose_ = b;
            else if (c == this && event == QLatin1String("OnKeyDown")) {
                onKeyDown_ = b;
            } else if (c != this && c->isWidgetType() && event == QLatin1String("OnExit")) {
                onExit_[c] = b;
                c->installEventFilter(this);
            } else if (auto* button = qobject_cast<QAbstractButton*>(c); button && event == QLatin1String("OnClick")) {
                connect(button, &QAbstractButton::clicked, this, [this, b, button] {
                    if (!ending_)
                        runNotify(b, button);
                });
            } else {
                throw plat::Exception(describe(c, event) + ": no such event");
            }
        }
    }
}

bool TForm::run(const Binding& b, void** args)
{
    // Once a stop signal has come only the close routine still runs.
    if (plat::stopRequested() && b.method != onClose_.method)
        return false;
    if (routineHook())
        routineHook()(b.routine);
    // The application's default error handler: nothing a routine throws crosses the event loop.
    try {
        qt_metacall(QMetaObject::InvokeMetaMethod, b.method, args);
        return true;
    } catch (const std::exception& e) {
        plat::ShowErrorBox(plat::errorBoxText(e.what()));
    } catch (...) {
        plat::ShowErrorBox(plat::errorBoxText("Unknown error"));
    }
    return false;
}

bool TForm::runNotify(const Binding& b, QObject* sender)
{
    void* args[] = {nullptr, &sender};
    return run(b, args);
}

bool TForm::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        // Runs once the activation is complete, with the focus already placed.
        if (onActivate_)
            QMetaObject::invokeMethod(this, [this] { runNotify(onActivate_, this); }, Qt::QueuedConnection);
    }
    return QWidget::event(e);
}

void TForm::closeEvent(QCloseEvent* e)
{
    // The window stays on screen until the message loop ends; the routine
    // that asked for the close runs on to its end first.
    e->ignore();
    // Closed once: a stop can close the window under a routine that closes it again.
    if (ending_)
        return;
    if (onClose_ && !runNotify(onClose_, this))
        return;
    if (mainForm() == this) {
        // Keys and clicks queued behind the close start nothing more.
        ending_ = true;
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    }
}

void TForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (shown_ || e->spontaneous())
        return;
    shown_ = true;
    // The outer frame centred on the desktop, all monitors together.
    if (QScreen* s = screen())
        centreFrame(this, s->virtualGeometry());
    activateWindow();
}

bool TForm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        auto it = onExit_.find(watched);
        QWidget* next = QApplication::focusWidget();
        // Only a move to another control of this window: not the window losing the activation.
        if (it != onExit_.end() && next && next != watched && next->window() == this)
            runNotify(it->second, watched);
    }
    return false;
}

void TForm::previewKey(QObject* receiver, QKeyEvent* e)
{
    if (!receiver->isWidgetType())
        return;
    auto* w = static_cast<QWidget*>(receiver);
    if (inDroppedCalendar(w))
        return;
    auto* form = qobject_cast<TForm*>(owningWindow(w));
    if (!form || !form->onKeyDown_ || form->ending_ || e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab)
        return;
    QObject* sender = form;
    quint16 key = virtualKey(e->key());
    TShiftState shift = shiftState(e->modifiers());
    void* args[] = {nullptr, &sender, &key, &shift};
    form->run(form->onKeyDown_, args);
}

} // namespace platgui
