/*
 * Opens one window of sample widgets for judging how the application's style draws them: framed
 * labels, a line, buttons and a list. Each label names its border through dynamic properties
 * instead of a class of its own. The list shows the units of the loaded database, so main loads
 * the content before it builds the window.
 */
#include "Application.hpp"
#include "IAppSettings.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "CoreApplication.hpp"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Zarovia;

namespace {

// A framed label; the frame is as thick as its widest side, so the layout leaves room for it.
QLabel* framed(const QString& text, const char* borderStyle, int thickness, bool fill, QFrame::Shape shape = QFrame::Box)
{
    // Created without a parent; it gets one when its layout is installed in the window.
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(shape);
    label->setFrameShadow(QFrame::Plain);
    label->setLineWidth(thickness);
    label->setMinimumSize(150, 56);
    // QLabel declares no such property, so Qt stores it as a dynamic one; a misspelt name would
    // raise no error.
    label->setProperty("borderStyle", borderStyle);
    label->setProperty("fill", fill);
    return label;
}

// The caller owns the window returned, and the widgets go with it.
QWidget* makeWindow(Gui::Application& app)
{
    auto* window = new QWidget;
    window->setWindowTitle("Zarovia style demo");
    window->resize(760, 460);

    auto* frames = new QGridLayout;
    frames->addWidget(framed("main", "main", 8, false), 0, 0);
    frames->addWidget(framed("common", "common", 3, true), 0, 1);
    frames->addWidget(framed("common2", "common2", 3, false), 0, 2);
    frames->addWidget(framed("commonDark (Panel)", "commonDark", 2, true, QFrame::Panel), 1, 0);
    frames->addWidget(framed("softDark", "softDark", 2, true), 1, 1);
    auto* wide = framed("wide", "wide", 9, true);
    // The only sample with this extra property, on the thickest frame.
    wide->setProperty("leftTopFix", 3);
    frames->addWidget(wide, 1, 2);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setMinimumHeight(6);

    auto* settings = new QPushButton(QApplication::translate("StyleDemo", "Settings..."));
    // With window as context the connection ends when the window is destroyed. The application is
    // captured by reference and must outlive the window.
    QObject::connect(
        settings, &QPushButton::clicked, window, [&app, window] { app.getAppSettings()->showSettingsEditor(window); });
    auto* disabled = new QPushButton(QApplication::translate("StyleDemo", "Disabled"));
    disabled->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings);
    buttons->addWidget(new QPushButton(QApplication::translate("StyleDemo", "Button")));
    buttons->addWidget(disabled);
    buttons->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(frames, 1);
    left->addWidget(line);
    left->addLayout(buttons);

    // The database in use, through the models provider.
    auto* units = new QListView;
    // The view does not take ownership of the model, which stays with the provider.
    units->setModel(app.getModelsProvider()->units());
    units->setFrameShape(QFrame::Box);
    units->setFrameShadow(QFrame::Plain);
    units->setLineWidth(3);
    units->setProperty("borderStyle", "common");
    units->setMinimumWidth(180);

    // Installs itself in the window. Adding the left column then gives its nested widgets the
    // window as parent, so they are deleted with it.
    auto* layout = new QHBoxLayout(window);
    layout->addLayout(left, 1);
    layout->addWidget(units);
    return window;
}

}

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("StyleDemo");
        Gui::Application      app(&core, "StyleDemo");
        QApplication          qtApp(argc, argv);
        Gui::loadContentOrThrow(app);
        // Declared after the QApplication and so destroyed before it, as Qt requires of widgets.
        std::unique_ptr<QWidget> window(makeWindow(app));
        window->show();
        return qtApp.exec();
    });
}
