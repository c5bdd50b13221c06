/*
 * Asks for an installation root and two options in a small window, then carries the installation
 * out. runSetup drives it: it shows the window, runs the event loop, takes the request of a
 * finished window and hands it to install, which works without the window and returns its problems
 * as texts. install stops at the first problem until the files are in place; after that it gathers
 * problems and goes on. startedFromFolder works out beforehand how to name the program folder,
 * keeping folder links as the user reached them.
 */
#include "SetupWindow.hpp"

#include "DesktopPlatform.hpp"
#include "FileIOUtils.hpp"
#include "PathText.hpp"
#include "ShellUtils.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace Zarovia {

const QString     s_registryKey   = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zarovia");
const QString     s_registryValue = QStringLiteral("InstallLocation");
const char* const s_markerFile    = "need_cleanup.txt";
const char* const s_launcherFile  = "Launcher";

namespace {

QString translated(const char* text)
{
    return QCoreApplication::translate("SetupWindow", text);
}

QString quoted(const fs::path& path)
{
    return QLatin1Char('"') + Gui::pathToQString(path) + QLatin1Char('"');
}

QString systemMessage(const std::error_code& ec)
{
    return QString::fromStdString(ec.message());
}

// The launcher's icon as installed beside the programs of the root, else of the folder Setup runs
// from; else the copy in a build tree (or a copy of one) there; else its name in the icon theme.
std::string launcherIcon(const fs::path& root, const fs::path& programFolder)
{
    std::error_code ec;
    // A path that can not be resolved just passes the turn to the next folder. The path returned
    // here has its links resolved, unlike the one from the build tree below.
    for (const fs::path& folder : {root, programFolder}) {
        const fs::path icon = fs::weakly_canonical(folder / ZR_LAUNCHER_ICON, ec);
        if (!ec && fs::is_regular_file(icon, ec))
            return Kestrum::pathToUtf8(icon);
    }
    for (const fs::path& folder : {root, programFolder}) {
        const fs::path icon = folder / ZR_LAUNCHER_BUILD_ICON;
        if (fs::is_regular_file(icon, ec))
            return Kestrum::pathToUtf8(icon);
    }
    // This is a bare theme name, not a path, so callers can not count on a file behind the result.
    return ZR_LAUNCHER_ICON_NAME;
}

// The absolute path without "." and "..", and without a trailing separator.
fs::path plainPath(const fs::path& path)
{
    // Works on the text alone, so links stay as they are. "/opt/app/../games/" becomes
    // "/opt/games/", whose empty file name shows the trailing separator, and then "/opt/games".
    // The root "/" has no relative part and is left alone.
    fs::path plain = path.lexically_normal();
    if (plain.filename().empty() && plain.has_relative_path())
        plain = plain.parent_path();
    return plain;
}

// The folder or one of its existing ancestors is the same file-system object as the other folder.
bool isInsideOrSame(const fs::path& folder, const fs::path& other)
{
    std::error_code ec;
    // Climbs from the folder towards the root. For "/opt/app/new/sub" against "/opt/app", with
    // "new" not there yet, the two missing levels are passed over and "/opt/app" matches.
    // Comparing file-system objects instead of text also finds a match through links. A check that
    // fails counts as no match.
    for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
        if (fs::exists(at, ec) && fs::equivalent(at, other, ec))
            return true;
        // The parent of "/" is "/" itself, so without this the loop would not end.
        if (at == at.parent_path())
            break;
    }
    return false;
}

}

// The pointers do not own: Qt's parent links delete these widgets and layouts together with the
// window.
struct SetupWindow::Form {
    QVBoxLayout* mainLayout            = nullptr;
    QGroupBox*   groupBox              = nullptr;
    QVBoxLayout* groupBoxLayout        = nullptr;
    QHBoxLayout* horizontalLayout      = nullptr;
    QLineEdit*   destPath              = nullptr;
    QPushButton* pushButtonBrowse      = nullptr;
    QGroupBox*   groupBox2             = nullptr;
    QVBoxLayout* groupBoxLayout3       = nullptr;
    QVBoxLayout* verticalLayout        = nullptr;
    QCheckBox*   checkBoxShortcut      = nullptr;
    QCheckBox*   checkBoxStartLauncher = nullptr;
    QHBoxLayout* horizontalLayout_5    = nullptr;
    QPushButton* pushButtonFinish      = nullptr;

    void setup(QFrame* window)
    {
        if (window->objectName().isEmpty())
            window->setObjectName(QStringLiteral("SetupWindow"));
        window->resize(559, 216);
        mainLayout = new QVBoxLayout(window);
        mainLayout->setObjectName(QStringLiteral("mainLayout"));

        groupBox = new QGroupBox(window);
        groupBox->setObjectName(QStringLiteral("groupBox"));
        groupBoxLayout = new QVBoxLayout(groupBox);
        groupBoxLayout->setObjectName(QStringLiteral("groupBoxLayout"));
        groupBoxLayout->setSpacing(2);
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        destPath = new QLineEdit(groupBox);
        destPath->setObjectName(QStringLiteral("destPath"));
        pushButtonBrowse = new QPushButton(groupBox);
        pushButtonBrowse->setObjectName(QStringLiteral("pushButtonBrowse"));
        horizontalLayout->addWidget(destPath);
        horizontalLayout->addWidget(pushButtonBrowse);
        groupBoxLayout->addLayout(horizontalLayout);
        mainLayout->addWidget(groupBox);

        groupBox2 = new QGroupBox(window);
        groupBox2->setObjectName(QStringLiteral("groupBox2"));
        groupBoxLayout3 = new QVBoxLayout(groupBox2);
        groupBoxLayout3->setObjectName(QStringLiteral("groupBoxLayout3"));
        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setContentsMargins(-1, -1, -1, 0);
        checkBoxShortcut = new QCheckBox(groupBox2);
        checkBoxShortcut->setObjectName(QStringLiteral("checkBoxShortcut"));
        checkBoxShortcut->setChecked(true);
        checkBoxStartLauncher = new QCheckBox(groupBox2);
        checkBoxStartLauncher->setObjectName(QStringLiteral("checkBoxStartLauncher"));
        checkBoxStartLauncher->setChecked(true);
        verticalLayout->addWidget(checkBoxShortcut);
        verticalLayout->addWidget(checkBoxStartLauncher);
        groupBoxLayout3->addLayout(verticalLayout);
        mainLayout->addWidget(groupBox2);

        horizontalLayout_5 = new QHBoxLayout();
        horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
        horizontalLayout_5->setContentsMargins(-1, 5, -1, 5);
        horizontalLayout_5->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonFinish = new QPushButton(window);
        pushButtonFinish->setObjectName(QStringLiteral("pushButtonFinish"));
        QFont font = pushButtonFinish->font();
        font.setPointSize(12);
        pushButtonFinish->setFont(font);
        horizontalLayout_5->addWidget(pushButtonFinish);
        mainLayout->addLayout(horizontalLayout_5);

        groupBox->setTitle(translated("Zarovia installation root:"));
        pushButtonBrowse->setText(translated("Browse..."));
        groupBox2->setTitle(translated("Install settings:"));
        checkBoxShortcut->setText(translated("Desktop shortcut"));
        checkBoxStartLauncher->setText(translated("Start Launcher after install"));
        pushButtonFinish->setText(translated("Finish installation"));
    }
};

// Works in three steps: make the path absolute, follow the links of the program file, then compare
// its folder with the resolved one. When a step fails, the user's spelling is given up and
// resolvedFolder returned.
QString startedFromFolder(const std::string& startedAs, const QString& resolvedFolder)
{
    std::error_code ec;
    fs::path        program = startedAs;
    // A bare name was found on the search path, as the shell finds it.
    if (!startedAs.empty() && startedAs.find('/') == std::string::npos) {
        program.clear();
        const char*       searched = std::getenv("PATH");
        const std::string path     = searched ? searched : "";
        // For "/a::/b" the entries are "/a", an empty one that stands for the working folder, and
        // "/b". Past the last colon find gives npos, which min turns into the length 6; begin then
        // becomes 7 and ends the loop. An unset PATH counts as one empty entry.
        for (size_t begin = 0; begin <= path.size() && program.empty();) {
            const size_t   end       = std::min(path.find(':', begin), path.size());
            const fs::path folder    = path.substr(begin, end - begin);
            const fs::path candidate = (folder.empty() ? fs::path(".") : folder) / startedAs;
            if (fs::is_regular_file(candidate, ec))
                program = candidate;
            begin = end + 1;
        }
    }
    if (program.empty())
        return resolvedFolder;
    // Relative to the working folder as the shell names it, when that is the working folder.
    if (program.is_relative()) {
        const fs::path current = fs::current_path(ec);
        if (ec)
            return resolvedFolder;
        const char*    pwd  = std::getenv("PWD");
        // PWD keeps the folder links that current_path resolves. It is taken only when absolute
        // and still the same folder, since a program may change its working folder without
        // updating the variable.
        const fs::path base = pwd && fs::path(pwd).is_absolute() && fs::equivalent(pwd, current, ec) ? fs::path(pwd) : current;
        program             = base / program;
    }
    // The links to the program file lead to its folder; the links among the folders stay.
    for (int step = 0; step < 40 && fs::is_symlink(program, ec); ++step) {
        const fs::path target = fs::read_symlink(program, ec);
        if (ec)
            return resolvedFolder;
        // A relative link target counts from the folder of the link: "/games/bin/Setup" pointing
        // to "../app/Setup" gives "/games/bin/../app/Setup", which plainPath shortens to
        // "/games/app/Setup".
        program = target.is_absolute() ? target : program.parent_path() / target;
    }
    const fs::path folder = plainPath(program).parent_path();
    // The spelling is accepted only if it names the same folder as the resolved one. This rejects
    // a first argument that leads to a program elsewhere.
    if (!fs::equivalent(folder, Gui::qStringToPath(resolvedFolder), ec) || ec)
        return resolvedFolder;
    return Gui::pathToQString(folder);
}

SetupWindow::SetupWindow(const QString& programFolder)
    : QFrame(nullptr)
    , m_form(std::make_unique<Form>())
    , m_programFolder(programFolder)
{
    m_form->setup(this);
    // A root stored by an earlier installation wins over the folder Setup runs from. install
    // writes the same key and value.
    const QString stored = readRegistryValue(s_registryKey, s_registryValue);
    m_form->destPath->setText(stored.isEmpty() ? QDir::fromNativeSeparators(programFolder) : stored);
    connect(m_form->pushButtonFinish, &QPushButton::clicked, this, [this] {
        // runSetup reads this flag after the event loop has ended, which closing the last window
        // brings about.
        m_finished = true;
        close();
    });
    connect(m_form->pushButtonBrowse, &QPushButton::clicked, this, &SetupWindow::browse);
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64.png")));
}

SetupWindow::~SetupWindow() = default;

InstallRequest SetupWindow::request() const
{
    InstallRequest request;
    request.programFolder = Gui::qStringToPath(m_programFolder);
    request.root          = m_form->destPath->text();
    request.shortcut      = m_form->checkBoxShortcut->isChecked();
    request.startLauncher = m_form->checkBoxStartLauncher->isChecked();
    return request;
}

QString SetupWindow::rootForChosenFolder(const QString& chosen)
{
    // Compares the end of the text, letter case included: "/games" gives "/games/Zarovia",
    // "/games/Zarovia" stays, and "/games/zarovia" gives "/games/zarovia/Zarovia".
    return chosen.endsWith(QLatin1String("Zarovia")) ? chosen : chosen + QLatin1String("/Zarovia");
}

void SetupWindow::browse()
{
    const QString chosen = QFileDialog::getExistingDirectory(
        this, translated("Select root folder for Zarovia"), QString(), QFileDialog::ShowDirsOnly);
    if (!chosen.isEmpty())
        m_form->destPath->setText(rootForChosenFolder(chosen));
}

QStringList install(const InstallRequest& request)
{
    if (request.root.trimmed().isEmpty())
        return {translated("No installation root is given.")};
    const fs::path root = Gui::qStringToPath(request.root);
    if (!root.is_absolute())
        return {translated("The installation root %1 is not an absolute path.").arg(quoted(root))};

    std::error_code ec;
    const fs::path  source = fs::canonical(request.programFolder, ec);
    if (ec)
        return {translated("The folder Setup runs from, %1, can not be read: %2")
                    .arg(quoted(request.programFolder), systemMessage(ec))};
    // The root may not exist yet: weakly_canonical resolves the part that does and appends the
    // rest, where canonical would fail.
    const fs::path target = fs::weakly_canonical(root, ec);
    if (ec)
        return {translated("The installation root %1 can not be examined: %2").arg(quoted(root), systemMessage(ec))};

    // Same folder by the file system's own rule (letter case included).
    const bool inPlace = fs::exists(target, ec) && fs::equivalent(source, target, ec);
    if (inPlace) {
        const fs::path marker = source / s_markerFile;
        // Removing a marker that is not there is no error, so installing in place can be repeated.
        fs::remove(marker, ec);
        if (ec)
            return {translated("Can not remove %1: %2").arg(quoted(marker), systemMessage(ec))};
    } else {
        // A recursive copy into its own source would meet the files it is writing. The check must
        // come before create_directories, which would already put folders into the source.
        if (isInsideOrSame(target, source))
            return {translated("The installation root %1 lies inside the folder Setup runs from, %2; choose a folder outside it.")
                        .arg(quoted(target), quoted(source))};
        fs::create_directories(target, ec);
        // Files of the same name are replaced; other files already in the target stay. A failure
        // midway leaves what was copied so far.
        if (!ec)
            fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec)
            return {translated("Copying %1 to %2 failed: %3").arg(quoted(source), quoted(target), systemMessage(ec))};
    }

    // The shortcut and the launcher name the root as given, its links kept.
    const fs::path given = plainPath(root);
    QStringList    problems;
    // From here on a problem is noted and the next step still runs, because the files are already
    // in place. The text is stored as typed and fills the field at the next start.
    if (!writeRegistryValue(s_registryKey, s_registryValue, request.root))
        problems << translated("Can not store the installation root in %1.").arg(quoted(appConfigFolder() / "registry.ini"));
    // The branches form a chain, so at most one shortcut problem is reported. create_directories
    // returns false for a folder that already exists, which is why ec is tested and not the
    // result.
    if (request.shortcut) {
        // A fresh home may have no desktop folder yet.
        if (request.desktopFolder.empty())
            problems << translated("There is no desktop folder for the shortcut: HOME is not set.");
        else if (fs::create_directories(request.desktopFolder, ec); ec)
            problems
                << translated("Can not create the desktop folder %1: %2").arg(quoted(request.desktopFolder), systemMessage(ec));
        else if (!Kestrum::createShortCut(request.desktopFolder, "Zarovia", given, s_launcherFile, "--shortcut",
                     launcherIcon(given, plainPath(request.programFolder))))
            problems << translated("Can not create the desktop shortcut in %1.").arg(quoted(request.desktopFolder));
    }
    // A missing file is checked first to give it a message of its own. The launcher is started
    // detached, so it goes on after Setup ends, with the root as its working folder.
    if (request.startLauncher) {
        const fs::path launcher = given / s_launcherFile;
        if (!fs::is_regular_file(launcher, ec))
            problems << translated("The launcher %1 is missing.").arg(quoted(launcher));
        else if (!QProcess::startDetached(
                     Gui::pathToQString(launcher), {QStringLiteral("--post-install")}, Gui::pathToQString(given)))
            problems << translated("The launcher %1 could not be started.").arg(quoted(launcher));
    }
    return problems;
}

int runSetup(const QString& programFolder, const fs::path& desktopFolder)
{
    InstallRequest request;
    int            code = 0;
    {
        // The window lives in this inner block, so it is destroyed before the files are copied;
        // the request is a copy and outlives it.
        SetupWindow window(programFolder);
        window.show();
        code = QApplication::exec();
        if (!window.isFinished())
            return code;
        request = window.request();
    }
    request.desktopFolder      = desktopFolder;
    const QStringList problems = install(request);
    if (problems.isEmpty())
        return code;
    // Standard error gets the texts first, since the message box blocks until it is closed.
    for (const QString& problem : problems)
        std::cerr << problem.toStdString() << std::endl;
    QMessageBox::critical(nullptr, translated("Setup"), problems.join(QLatin1Char('\n')));
    return 1;
}

}
