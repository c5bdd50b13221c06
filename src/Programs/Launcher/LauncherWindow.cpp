/*
 * Builds the launcher window and turns its clicks into running programs. The emulator and
 * generator buttons go through startProgram, which joins the name to m_programFolder, has
 * checkProgram look for the file and starts it detached. The converter instead runs inside an
 * ImportDialog that startConverter creates and m_import tracks, and closing that dialog may hide
 * m_notice. Problems with starting a program end in report.
 */
#include "LauncherWindow.hpp"

#include "ImportDialog.hpp"

#include "Application.hpp"
#include "CoreApplication.hpp"
#include "LegacyInstallFinder.hpp"
#include "PathText.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <algorithm>
#include <iostream>
#include <utility>

namespace Zarovia {

const QString LauncherWindow::s_emulator  = QStringLiteral("SkirmishBench");
const QString LauncherWindow::s_converter = QStringLiteral("ClassicImporter");
const QString LauncherWindow::s_generator = QStringLiteral("ScenarioStudio");

namespace {

// Names the context itself, since the class has no Q_OBJECT macro and tr() would use that of a
// base class.
QString translated(const char* text)
{
    return QCoreApplication::translate("LauncherWindow", text);
}

QPushButton* makeButton(QWidget* parent, const char* name, int pointSize)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    // A changed copy of the button's own font, so that only the size differs from the style.
    QFont font = button->font();
    font.setPointSize(pointSize);
    button->setFont(font);
    return button;
}

QCheckBox* makeDefaultBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(false);
    return box;
}

// The layout has no parent yet; the caller must pass it to addLayout, which takes ownership.
QVBoxLayout* makeColumn(const char* name)
{
    auto* layout = new QVBoxLayout();
    layout->setObjectName(QString::fromLatin1(name));
    return layout;
}

}

// Holds plain pointers and owns nothing: the window owns the widgets and its layout tree, so
// destroying the form deletes none of them.
struct LauncherWindow::Form {
    QVBoxLayout* mainLayout          = nullptr;
    QVBoxLayout* verticalLayout_2    = nullptr;
    QVBoxLayout* verticalLayout      = nullptr;
    QPushButton* pushButtonEmulator  = nullptr;
    QCheckBox*   checkBoxEmulator    = nullptr;
    QPushButton* pushButtonConverter = nullptr;
    QVBoxLayout* verticalLayout_3    = nullptr;
    QPushButton* pushButtonGenerator = nullptr;
    QCheckBox*   checkBoxMapGen      = nullptr;
    QPushButton* pushButtonClose     = nullptr;

    void setup(QFrame* window)
    {
        // A name set beforehand is kept.
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("LauncherWindow"));
        window->resize(162, 264);

        mainLayout = new QVBoxLayout(window);
        mainLayout->setObjectName(QStringLiteral("mainLayout"));
        verticalLayout_2 = makeColumn("verticalLayout_2");
        verticalLayout_2->setSpacing(16);
        // Read first so that the left and right margins survive; only top and bottom become 5.
        const QMargins margins = verticalLayout_2->contentsMargins();
        verticalLayout_2->setContentsMargins(margins.left(), 5, margins.right(), 5);

        verticalLayout = makeColumn("verticalLayout");
        // A margin of -1 leaves that side at Qt's default.
        verticalLayout->setContentsMargins(-1, -1, -1, 0);
        pushButtonEmulator = makeButton(window, "pushButtonEmulator", 12);
        checkBoxEmulator   = makeDefaultBox(window, "checkBoxEmulator");
        verticalLayout->addWidget(pushButtonEmulator);
        verticalLayout->addWidget(checkBoxEmulator);
        verticalLayout_2->addLayout(verticalLayout);

        pushButtonConverter = makeButton(window, "pushButtonConverter", 12);
        verticalLayout_2->addWidget(pushButtonConverter);

        verticalLayout_3 = makeColumn("verticalLayout_3");
        verticalLayout_3->setContentsMargins(-1, -1, -1, 0);
        pushButtonGenerator = makeButton(window, "pushButtonGenerator", 12);
        checkBoxMapGen      = makeDefaultBox(window, "checkBoxMapGen");
        verticalLayout_3->addWidget(pushButtonGenerator);
        verticalLayout_3->addWidget(checkBoxMapGen);
        verticalLayout_2->addLayout(verticalLayout_3);

        // Takes up the spare height, which keeps the exit button at the bottom when the window
        // grows.
        verticalLayout_2->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        pushButtonClose = makeButton(window, "pushButtonClose", 10);
        verticalLayout_2->addWidget(pushButtonClose);
        mainLayout->addLayout(verticalLayout_2);

        pushButtonEmulator->setText(translated("Battle emulator"));
        checkBoxEmulator->setText(translated("Set as default"));
        pushButtonConverter->setText(translated("Resource converter"));
        pushButtonGenerator->setText(translated("Map generator"));
        checkBoxMapGen->setText(translated("Set as default"));
        pushButtonClose->setText(translated("Exit"));
    }
};

LauncherWindow::LauncherWindow(const QString& programFolder)
    : QFrame(nullptr)
    , m_form(std::make_unique<Form>())
    , m_programFolder(programFolder)
    , m_askFolder([](QWidget* parent, const QString& title, const QString& start) {
        // Gives an empty string when the user cancels, which startConverter takes as giving up.
        return QFileDialog::getExistingDirectory(parent, title, start);
    })
{
    // Done before the window is shown, because setWindowFlags hides a visible one.
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // The form's pointers are null until this call, so the connections have to come after it.
    m_form->setup(this);
    connect(m_form->pushButtonEmulator, &QPushButton::clicked, this, [this] { startProgram(s_emulator); });
    connect(m_form->pushButtonConverter, &QPushButton::clicked, this, &LauncherWindow::startConverter);
    connect(m_form->pushButtonGenerator, &QPushButton::clicked, this, [this] { startProgram(s_generator); });
    connect(m_form->pushButtonClose, &QPushButton::clicked, this, &QWidget::close);
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64.png")));
    // The notice wraps over several lines of the narrow window, which grows to hold them.
    m_notice = Gui::addNoImportNotice(this);
    // The window only grows: from a height of 264, a needed 300 gives 300, while a needed 250
    // leaves 264.
    if (m_notice)
        resize(width(), std::max(height(), heightForWidth(width())));
}

// Defined here because the unique_ptr needs the complete Form to delete it.
LauncherWindow::~LauncherWindow() = default;

// The function must be callable, as startConverter calls it without a check.
void LauncherWindow::setFolderQuestion(FolderQuestion question)
{
    m_askFolder = std::move(question);
}

// Reports a missing program itself, so callers only have to give up on false. A folder of that
// name counts as missing.
bool LauncherWindow::checkProgram(const QString& path)
{
    if (QFileInfo(path).isFile())
        return true;
    report(translated("The program %1 is missing.").arg(QDir::toNativeSeparators(path)));
    return false;
}

void LauncherWindow::report(const QString& problem)
{
    // Written and flushed before the box, which blocks until the user closes it.
    std::cerr << problem.toStdString() << std::endl;
    QMessageBox::warning(this, translated("Launcher"), problem);
}

void LauncherWindow::startProgram(const QString& fileName)
{
    const QString path = QDir(m_programFolder).absoluteFilePath(fileName);
    // The start is tried only when the file is there, so one click gives at most one warning.
    if (checkProgram(path) && !QProcess::startDetached(path, {}))
        report(translated("The program %1 could not be started.").arg(QDir::toNativeSeparators(path)));
}

void LauncherWindow::startConverter()
{
    const QString path = QDir(m_programFolder).absoluteFilePath(s_converter);
    if (!checkProgram(path))
        return;
    // The pointer is null before the first import. A running one is brought to the front, as a
    // second would write into the same folders.
    if (m_import && m_import->isRunning()) {
        m_import->raise();
        m_import->activateWindow();
        return;
    }
    // An empty result means no installation was found, and the user is asked; a second empty
    // answer ends the attempt with nothing started or changed.
    QString root = Gui::pathToQString(findHeroes3Installation(true));
    if (root.isEmpty()) {
        root = m_askFolder(this, translated("Folder of the game installation"), QDir::homePath());
        if (root.isEmpty())
            return;
    }
    // The packs go where every GUI program looks for them; the unpacked archives stay beside them,
    // so that a second run only converts what is missing.
    const std::filesystem::path resources = Core::CoreApplication::getUserResourcesDir();
    const QString               packs     = Gui::pathToQString(resources);
    // For resources in "/data/Resources" the archives go to "/data/Archives".
    const QString               archives  = Gui::pathToQString(resources.parent_path() / "Archives");
    const QString               heading =
        translated("Importing %1\ninto %2").arg(QDir::toNativeSeparators(root), QDir::toNativeSeparators(packs));
    // A closed dialog is only hidden, so the previous one is removed here. Its process no longer
    // runs at this point, and deleting null does nothing.
    delete m_import;
    // As a child of the launcher the dialog is destroyed with it, and its destructor then kills a
    // converter still running.
    m_import = new ImportDialog(
        path, {"--heroesRoot", root, "--archiveExtractRoot", archives, "--mainExtractRoot", packs}, heading, this);
    // This is the signal of the dialog closing, not of the process ending; ImportDialog has a
    // private method of the same name. The notice therefore goes away only once the user closes
    // the window and pictures are there.
    connect(m_import, &QDialog::finished, this, [this] {
        if (m_notice && Gui::hasImportedPictures())
            m_notice->hide();
    });
    // Shown without blocking, so the launcher stays usable and the converter button can be clicked
    // again during a run.
    m_import->show();
}

}
