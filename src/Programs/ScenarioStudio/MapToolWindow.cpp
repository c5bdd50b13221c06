/*
 * Builds the window of the random map generator, keeps its values between sessions and runs a
 * generation from them. Two stores are read at the start and written back at the end: registry
 * values for the names, the seed, the installation and two seed options, and a JSON document for
 * the user settings that the tabs share. A generation first saves that document and then gives the
 * converter its path, so the settings reach the generator through the disk and not as an object.
 * The output paths follow from the map file name and the installation folder; generation and the
 * map editor both take them from the read-only fields that show them.
 */
#include "MapToolWindow.hpp"

#include "BuildId.hpp"
#include "TemplateDifficultyWidget.hpp"
#include "TemplateSettingsWidget.hpp"

#include "DesktopPlatform.hpp"
#include "IAppSettings.hpp"
#include "LegacyInstallFinder.hpp"
#include "LibraryModelsProvider.hpp"
#include "MapEditorWidget.hpp"

#include "Converter/MapConverter.hpp"
#include "Json/RngTemplateJson.hpp"
#include "Model/ZRRngTemplate.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Rmg/ZRTemplateProcessor.hpp"

#include "AppLocations.hpp"
#include "IRandomGenerator.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"
#include "PropertyTree.hpp"
#include "ScopeTimer.hpp"
#include "PathText.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;

// Reading at the start and writing at the end use the same key and the same value names; if one
// side changes, the stored values are no longer found.
const QString     s_registryKey     = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Zarovia");
// Loading, saving and the path handed to the generator must all use this key, or the generator
// reads another document than the one just saved.
const std::string s_settingsKey     = "rngUserSettings";
const QString     s_defaultFilename = QStringLiteral("Zarovia_generated");
const QString     s_defaultGamename = QStringLiteral("Zarovia Generated");
// Has no anchors of its own: isValidName adds them, and the validators match the whole text
// anyway. The plus refuses an empty name. The minus stands last in the brackets and so means
// itself instead of a range.
const QString     s_namePattern     = QStringLiteral("[a-zA-Z0-9_ -]+");

// Looks texts up in the context "MapToolWindow", the one named by the QT_TRANSLATE_NOOP marks in
// roadCombo; with another context those marked texts would not be found.
QString translated(const char* text)
{
    return QCoreApplication::translate("MapToolWindow", text);
}


std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// A whole match of the pattern of the name fields: no separator, no dot, so no "..".
bool isValidName(const QString& name)
{
    // Built once, on the first call. Without the anchoring, "../x" would pass because its "x"
    // alone matches.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(s_namePattern));
    return pattern.match(name).hasMatch();
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

// Returns the same pointer with its own type, so an object can be created, named and assigned in
// one expression. It needs nothing but setObjectName and therefore takes layouts as well as
// widgets.
template<class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// Places the widgets from left to right. The returned layout has no parent yet: the caller has to
// pass it to addLayout or setLayout, which takes ownership.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets)
{
    auto* layout = new QHBoxLayout();
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return layout;
}

// The position of an entry is used as the number of a RoadType: loading and saving cast between
// the two, so the texts must stay in the order of that enum. The macro only marks the texts for
// translation; translated does the lookup when the box is built.
QComboBox* roadCombo(const char* name, QWidget* parent)
{
    auto* combo = named(new QComboBox(parent), name);
    for (const char* text : {QT_TRANSLATE_NOOP("MapToolWindow", "No"), QT_TRANSLATE_NOOP("MapToolWindow", "Dirt 75%"),
             QT_TRANSLATE_NOOP("MapToolWindow", "Gravel 65%"), QT_TRANSLATE_NOOP("MapToolWindow", "Cobblestone 50%")})
        combo->addItem(translated(text));
    return combo;
}

// Works on a copy of the widget's current font, so family and weight stay as they are.
void setPointSize(QWidget* widget, int size)
{
    QFont font = widget->font();
    font.setPointSize(size);
    widget->setFont(font);
}

// An empty text counts as not stored and gives the default. Otherwise just the exact text "true"
// counts as true, so "1" or "True" would read as false; the destructor writes "true" or "false" to
// match.
bool registryBool(const QString& name, bool defaultValue)
{
    const QString text = readRegistryValue(s_registryKey, name);
    return text.isEmpty() ? defaultValue : text == QLatin1String("true");
}

}

// Holds the widgets that the window's methods need after the build. The pointers are null until
// build has run and own nothing: Qt parents delete the widgets, so the struct needs no destructor.
struct MapToolWindow::Form {
    QTabWidget*               tabWidget                   = nullptr;
    QWidget*                  tabMain                     = nullptr;
    TemplateSettingsWidget*   templateSettingsWidget      = nullptr;
    TemplateDifficultyWidget* tabDifficultySettingsWidget = nullptr;
    // Shows the file stem of each template; the full path is kept as the entry's user data and is
    // what a generation uses.
    QComboBox*                comboBoxTemplateSelect      = nullptr;
    QLineEdit*                heroes3Path                 = nullptr;
    QPushButton*              pushButtonEditH3            = nullptr;
    QComboBox*                comboBoxMapSize             = nullptr;
    QCheckBox*                checkBoxUnderground         = nullptr;
    QComboBox*                comboBoxRoadsMain           = nullptr;
    QComboBox*                comboBoxRoadsInner          = nullptr;
    QComboBox*                comboBoxRoadsBorder         = nullptr;
    QLineEdit*                mapFilename                 = nullptr;
    QLineEdit*                mapGamename                 = nullptr;
    // Shows the path and also stores it: updateOutputPaths writes the text, and generateMap and
    // showMapEditor turn it back into a path.
    QLineEdit*                zrMapPath                   = nullptr;
    QLineEdit*                h3mMapPath                  = nullptr;
    // The seed is kept as text here and nowhere else in the window; a generation parses it when it
    // starts.
    QLineEdit*                lineEditSeed                = nullptr;
    QPushButton*              pushButtonNewSeed           = nullptr;
    QCheckBox*                checkBoxGenerateSeed        = nullptr;
    // Changes what a new seed means: checked, the shown number grows by one; unchecked, the random
    // generator supplies a number.
    QCheckBox*                checkBoxIncrementSeed       = nullptr;
    QComboBox*                comboBoxStageDebug          = nullptr;
    // Not among the values the destructor stores, so it starts unchecked in each session.
    QCheckBox*                checkBoxShowSeed            = nullptr;
    QLabel*                   labelVersion                = nullptr;
    QLabel*                   labelBuildId                = nullptr;
    QTextEdit*                textEditDiagInfo            = nullptr;
    QTextEdit*                textEditLogOutput           = nullptr;
    QPushButton*              pushButtonGenerate          = nullptr;
    QLabel*                   labelStatus                 = nullptr;
    QPushButton*              pushButtonEditMap           = nullptr;

    void build(QFrame* window, const Gui::LibraryModelsProvider* modelsProvider);
};

// Creates the widgets and layouts and fills the pointers of the form. It connects no signals and
// loads no stored values; the constructor does that afterwards and relies on the pointers being
// set.
void MapToolWindow::Form::build(QFrame* window, const Gui::LibraryModelsProvider* modelsProvider)
{
    window->resize(736, 477);
    auto* mainLayout = named(new QVBoxLayout(window), "mainLayout");
    tabWidget        = named(new QTabWidget(window), "tabWidget");
    mainLayout->addWidget(tabWidget);

    // Main.
    tabMain        = named(new QWidget(), "tabMain");
    auto* mainRows = named(new QVBoxLayout(tabMain), "tabMainLayout");
    mainRows->setSpacing(10);
    comboBoxTemplateSelect = named(new QComboBox(tabMain), "comboBoxTemplateSelect");
    mainRows->addLayout(row({label("label_2", translated("Template JSON"), tabMain), comboBoxTemplateSelect}));
    auto* installLabel = label("label_3d", translated("Heroes III Game installation:"), tabMain);
    installLabel->setMinimumWidth(150);
    heroes3Path      = named(new QLineEdit(tabMain), "heroes3Path");
    pushButtonEditH3 = named(new QPushButton(translated("Browse..."), tabMain), "pushButtonEditH3");
    mainRows->addLayout(row({installLabel, heroes3Path, pushButtonEditH3}));
    comboBoxMapSize = named(new QComboBox(tabMain), "comboBoxMapSize");
    // The texts carry no number of their own. The constructor derives each size from the position,
    // so the list has to run upwards from 36 in steps of 36, without gaps.
    for (const char* text :
        {"36x36 (S)", "72x72 (M)", "108x108 (L)", "144x144 (XL)", "180x180 (H)", "216x216 (XH)", "252x252 (G)"})
        comboBoxMapSize->addItem(translated(text));
    mainRows->addLayout(row({label("label", translated("Map size"), tabMain), comboBoxMapSize}));
    checkBoxUnderground = named(new QCheckBox(translated("Has underground (not implemented)"), tabMain), "checkBoxUnderground");
    mainRows->addWidget(checkBoxUnderground);
    comboBoxRoadsMain   = roadCombo("comboBoxRoadsMain", tabMain);
    comboBoxRoadsInner  = roadCombo("comboBoxRoadsInner", tabMain);
    comboBoxRoadsBorder = roadCombo("comboBoxRoadsBorder", tabMain);
    mainRows->addLayout(row({label("label_3", translated("Roads:"), tabMain), label("label_3a", translated("Main"), tabMain),
        comboBoxRoadsMain, label("label_3b", translated("Inner"), tabMain), comboBoxRoadsInner,
        label("label_3c", translated("Border"), tabMain), comboBoxRoadsBorder}));

    auto* destination = named(new QGroupBox(translated("Generator destination:"), tabMain), "groupBox2");
    auto* destRows    = new QVBoxLayout(destination);
    mapFilename       = named(new QLineEdit(destination), "mapFilename");
    mapGamename       = named(new QLineEdit(destination), "mapGamename");
    zrMapPath         = named(new QLineEdit(destination), "zrMapPath");
    h3mMapPath        = named(new QLineEdit(destination), "h3mMapPath");
    // Text typed here would be lost at the next updateOutputPaths, which derives both paths anew.
    zrMapPath->setReadOnly(true);
    h3mMapPath->setReadOnly(true);
    destRows->addLayout(row({label("label_3e", translated("Map file name"), destination), mapFilename}));
    destRows->addLayout(row({label("label_3f", translated("Map in-game name"), destination), mapGamename}));
    destRows->addLayout(row({label("label_31", translated("Zarovia map JSON"), destination), zrMapPath}));
    destRows->addLayout(row({label("label_4", translated("H3M map output"), destination), h3mMapPath}));
    mainRows->addWidget(destination);

    auto* generate  = named(new QGroupBox(translated("Generate"), tabMain), "groupBox_2");
    auto* seedLabel = label("label1", translated("Seed:"), generate);
    seedLabel->setMaximumWidth(150);
    lineEditSeed      = named(new QLineEdit(generate), "lineEditSeed");
    pushButtonNewSeed = named(new QPushButton(translated("NewSeed"), generate), "pushButtonNewSeed");
    auto* seedRow     = row({seedLabel, lineEditSeed, pushButtonNewSeed});
    generate->setLayout(seedRow);
    mainRows->addWidget(generate);
    // Takes up the spare height, so the rows above stay together at the top of the tab.
    mainRows->addStretch();
    // The page was created without a parent; addTab hands it to the tab widget, which owns it from
    // then on. The other pages work the same way.
    tabWidget->addTab(tabMain, translated("Main"));

    // Player and difficulty settings.
    auto* tabTemplateSettings = named(new QWidget(), "tabTemplateSettings");
    templateSettingsWidget    = named(new TemplateSettingsWidget(modelsProvider, tabTemplateSettings), "templateSettingsWidget");
    (new QVBoxLayout(tabTemplateSettings))->addWidget(templateSettingsWidget);
    tabWidget->addTab(tabTemplateSettings, translated("Player settings"));
    auto* tabDifficultySettings = named(new QWidget(), "tabDifficultySettings");
    tabDifficultySettingsWidget = named(new TemplateDifficultyWidget(tabDifficultySettings), "tabDifficultySettingsWidget");
    (new QVBoxLayout(tabDifficultySettings))->addWidget(tabDifficultySettingsWidget);
    tabWidget->addTab(tabDifficultySettings, translated("Difficulty settings"));

    // Extra.
    auto* tabExtra  = named(new QWidget(), "tabExtra");
    auto* extraRows = new QVBoxLayout(tabExtra);
    checkBoxGenerateSeed =
        named(new QCheckBox(translated("Create fresh seed before every Generate press"), tabExtra), "checkBoxGenerateSeed");
    checkBoxIncrementSeed = named(new QCheckBox(translated("Increment seed values"), tabExtra), "checkBoxIncrementSeed");
    comboBoxStageDebug    = named(new QComboBox(tabExtra), "comboBoxStageDebug");
    extraRows->addLayout(row({checkBoxGenerateSeed, checkBoxIncrementSeed, comboBoxStageDebug}));
    checkBoxShowSeed = named(
        new QCheckBox(translated("Show seed value in generated map description (no secure)"), tabExtra), "checkBoxShowSeed");
    extraRows->addWidget(checkBoxShowSeed);
    labelVersion = label("labelVersion", translated("Version: "), tabExtra);
    labelBuildId = label("labelBuildId", translated("Build id: "), tabExtra);
    setPointSize(labelVersion, 12);
    setPointSize(labelBuildId, 12);
    extraRows->addWidget(labelVersion);
    extraRows->addWidget(labelBuildId);
    extraRows->addWidget(label("label_7", translated("Diagnostic info for developer"), tabExtra));
    textEditDiagInfo = named(new QTextEdit(tabExtra), "textEditDiagInfo");
    textEditDiagInfo->setReadOnly(true);
    textEditDiagInfo->setMaximumHeight(80);
    extraRows->addWidget(textEditDiagInfo);
    extraRows->addWidget(label("label_6", translated("Generation log"), tabExtra));
    textEditLogOutput = named(new QTextEdit(tabExtra), "textEditLogOutput");
    textEditLogOutput->setReadOnly(true);
    extraRows->addWidget(textEditLogOutput);
    tabWidget->addTab(tabExtra, translated("Extra"));

    // Bottom row.
    auto* bottom       = named(new QHBoxLayout(), "horizontalLayout_5a");
    pushButtonGenerate = named(new QPushButton(translated("Generate map from template"), window), "pushButtonGenerate");
    setPointSize(pushButtonGenerate, 12);
    labelStatus = label("labelStatus", QString(), window);
    labelStatus->setMinimumWidth(100);
    // A long status (the players a template leaves out) wraps instead of being cut.
    labelStatus->setWordWrap(true);
    pushButtonEditMap = named(new QPushButton(translated("Show in Editor..."), window), "pushButtonEditMap");
    bottom->addWidget(pushButtonGenerate);
    bottom->addStretch();
    bottom->addWidget(label("label_5", translated("Status:"), window));
    // The stretch factor of 1 gives the status text the spare width of the row, ahead of the
    // stretch before it, whose factor is 0.
    bottom->addWidget(labelStatus, 1);
    bottom->addWidget(pushButtonEditMap);
    mainLayout->addLayout(bottom);
    tabWidget->setCurrentWidget(tabMain);
}

// The order of the steps matters: the size entries need their numbers before loadUserSettings
// selects one, the registry values come before the defaults that fill only empty fields, and the
// seed button is connected before it is clicked. The objects passed in are not deleted here, and
// the settings store must outlive the window, because the destructor still saves through it.
MapToolWindow::MapToolWindow(const Core::IGameDatabaseContainer* databaseContainer,
    const Core::IRandomGeneratorFactory* rngFactory, const Gui::IGraphicsLibrary* graphicsLibrary,
    const Gui::LibraryModelsProvider* modelsProvider, Gui::IAppSettings* appSettings, QWidget* parent)
    : QFrame(parent)
    , m_form(std::make_unique<Form>())
    , m_databaseContainer(databaseContainer)
    , m_rngFactory(rngFactory)
    , m_graphicsLibrary(graphicsLibrary)
    , m_modelsProvider(modelsProvider)
    , m_appSettings(appSettings)
    , m_userSettings(std::make_unique<ZRRngUserSettings>())
    , m_buildId(currentBuildId())
{
    Form& f = *m_form;
    f.build(this, modelsProvider);
    f.labelVersion->setText(f.labelVersion->text() + m_version);
    f.labelBuildId->setText(f.labelBuildId->text() + m_buildId);

    // One editor serves all maps of this window and is deleted with it as its child. It stays
    // hidden until showMapEditor has a map to load.
    m_mapEditor = new MapEditorWidget(databaseContainer, rngFactory, graphicsLibrary, modelsProvider, appSettings, this);
    m_mapEditor->hide();

    // Entry 0 gets 36, entry 3 gets 144 and entry 6 gets 252, the same numbers as in the texts.
    for (int i = 0; i < f.comboBoxMapSize->count(); ++i)
        f.comboBoxMapSize->setItemData(i, 36 * (i + 1), Qt::UserRole);

    loadUserSettings();
    connect(f.pushButtonEditMap, &QPushButton::clicked, this, &MapToolWindow::showMapEditor);

    f.heroes3Path->setText(readRegistryValue(s_registryKey, "heroes3Path"));
    // Names are validated again: a stored one may hold what the fields refuse.
    for (auto [edit, value] : {std::pair{f.mapFilename, "mapFilename"}, std::pair{f.mapGamename, "mapGamename"}}) {
        // A refused name leaves the field empty, just as a missing one does, so the default
        // further down fills it in both cases. Only the refused one is logged.
        const QString stored = readRegistryValue(s_registryKey, value);
        if (!stored.isEmpty() && !isValidName(stored))
            Kestrum::Logger(Kestrum::LogLevel::Warning)
                << "Stored \"" << value << "\" '" << utf8(stored)
                << "' holds characters other than letters, digits, '_', '-' and blanks; ignored";
        else
            edit->setText(stored);
    }
    f.lineEditSeed->setText(readRegistryValue(s_registryKey, "seed"));
    f.checkBoxIncrementSeed->setChecked(registryBool("checkBoxIncrementSeed", false));
    // With nothing stored, a press of the generate button makes a new seed first.
    f.checkBoxGenerateSeed->setChecked(registryBool("checkBoxGenerateSeed", true));

    const fs::path installation = findHeroes3Installation(true);
    // A path from the registry wins over the one found on the system, so an earlier choice of the
    // user is kept.
    if (f.heroes3Path->text().isEmpty() && !installation.empty())
        f.heroes3Path->setText(Gui::pathToQString(installation));
    if (f.mapFilename->text().isEmpty())
        f.mapFilename->setText(s_defaultFilename);
    if (f.mapGamename->text().isEmpty())
        f.mapGamename->setText(s_defaultGamename);

    for (const auto& [name, path] :
        listTemplates(Kestrum::AppLocations("Zarovia", "").getBinDir() / "gameResources" / "templates"))
        f.comboBoxTemplateSelect->addItem(QIcon(), name, path);

    connect(f.pushButtonNewSeed, &QPushButton::clicked, this, &MapToolWindow::generateNewSeed);
    connect(f.pushButtonEditH3, &QPushButton::clicked, this, &MapToolWindow::chooseInstallation);
    connect(f.mapFilename, &QLineEdit::textChanged, this, &MapToolWindow::updateOutputPaths);
    connect(f.pushButtonGenerate, &QPushButton::clicked, this, &MapToolWindow::generateMap);
    // The click runs the connected generateNewSeed at once. It also follows the increment option
    // restored above: with that checked, the empty field becomes 1.
    if (f.lineEditSeed->text().isEmpty())
        f.pushButtonNewSeed->click();

    // A validator limits what is typed but not what setText puts in, which is why the stored names
    // were checked separately above. It also lets an empty field stand, so generateMap checks the
    // file name once more.
    const QRegularExpression namePattern(s_namePattern);
    f.mapFilename->setValidator(new QRegularExpressionValidator(namePattern, f.mapFilename));
    f.mapGamename->setValidator(new QRegularExpressionValidator(namePattern, f.mapGamename));

    // Entry 0 means that no stage is chosen; generateMap passes a stage on only for an index above
    // 0.
    f.comboBoxStageDebug->addItem(QStringLiteral("--show debug--"));
    using Stage = ZRTemplateProcessor::Stage;
    // Counts through the numbers of the enum, so the stages from the first to the last one named
    // here must be consecutive. The texts are not translated, because the chosen one is passed to
    // the generator as the name of the stage.
    for (int stage = static_cast<int>(Stage::ZoneCenterPlacement); stage <= static_cast<int>(Stage::PlayerInfo); ++stage)
        f.comboBoxStageDebug->addItem(QString::fromStdString(ZRTemplateProcessor::stageToString(static_cast<Stage>(stage))));

    // The name field was filled before its textChanged signal was connected, so the paths have not
    // been worked out until now.
    updateOutputPaths();
    setWindowTitle(translated("Random map generator") + " - v. " + m_version);
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64_map.png")));
}

// Stores the values under the names the constructor reads. The widgets can still be read here,
// because Qt deletes the children in the base class destructor, which runs after this body.
MapToolWindow::~MapToolWindow()
{
    const Form& f      = *m_form;
    bool        stored = true;
    // The write stands to the left of "&&", so it runs even when an earlier one has failed; a
    // failure costs one value and not the ones after it.
    for (auto [name, text] : {std::pair{"heroes3Path", f.heroes3Path->text()}, std::pair{"mapFilename", f.mapFilename->text()},
             std::pair{"mapGamename", f.mapGamename->text()}, std::pair{"seed", f.lineEditSeed->text()}})
        stored = writeRegistryValue(s_registryKey, name, text) && stored;
    for (auto [name, box] :
        {std::pair{"checkBoxIncrementSeed", f.checkBoxIncrementSeed}, std::pair{"checkBoxGenerateSeed", f.checkBoxGenerateSeed}})
        stored = writeRegistryValue(s_registryKey, name, box->isChecked() ? "true" : "false") && stored;
    if (!stored)
        Kestrum::Logger(Kestrum::LogLevel::Error) << "The map tool's values could not be written to the registry store";
    // The result is not needed: saveUserSettings logs its own failures, and the window closes
    // either way.
    saveUserSettings();
}

// Returns the stem and the full path of the regular files directly in the folder; subfolders are
// not entered. A missing or unreadable folder gives an empty list and no exception, and an error
// during the walk keeps the files found so far.
std::vector<std::pair<QString, QString>> MapToolWindow::listTemplates(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code       ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // An entry whose type can not be read counts as not regular and is skipped; its error is
        // kept apart from those of the walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path());
    }
    // The file system hands out entries in no fixed order; sorting gives the list the same order
    // at each start.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<QString, QString>> result;
    for (const fs::path& file : files)
        result.emplace_back(Gui::pathToQString(file.stem()), Gui::pathToQString(file));
    return result;
}

// Runs when the file name changes, when an installation is chosen and at the start of a
// generation, so the two path fields agree with the inputs before they are used.
void MapToolWindow::updateOutputPaths()
{
    Form&          f            = *m_form;
    const QString  name         = f.mapFilename->text();
    const QString  installation = f.heroes3Path->text();
    // With the installation "D:/Heroes" and the name "Test" the files are
    // "D:/Heroes/Maps/Test.json" and "D:/Heroes/Maps/Test.h3m". Without an installation the "Maps"
    // folder lies in the application data folder. Nothing is created here; generateMap makes the
    // folder.
    const fs::path folder       = installation.isEmpty() ? Kestrum::AppLocations("Zarovia", "").getAppdataDir() / "Maps"
                                                         : Gui::qStringToPath(installation) / "Maps";
    f.zrMapPath->setText(Gui::pathToQString(folder / Gui::qStringToPath(name + ".json")));
    f.h3mMapPath->setText(Gui::pathToQString(folder / Gui::qStringToPath(name + ".h3m")));
}

// Puts a new seed into the seed field, either the shown one plus one or a number from a fresh
// random generator. Without a factory, or when it creates nothing, the seed is 0.
void MapToolWindow::generateNewSeed()
{
    Form&    f    = *m_form;
    uint64_t seed = 0;
    if (f.checkBoxIncrementSeed->isChecked()) {
        bool           ok    = false;
        const uint64_t shown = f.lineEditSeed->text().toULongLong(&ok);
        // "41" becomes 42. An empty field or a text that is not an unsigned 64-bit number counts
        // as 0 and becomes 1; the largest number wraps around to 0.
        seed                 = (ok ? shown : 0) + 1;
    } else if (const auto rng = m_rngFactory ? m_rngFactory->create() : nullptr) {
        rng->makeNewSeed();
        seed = rng->getSeed();
    }
    f.lineEditSeed->setText(QString::number(seed));
}

void MapToolWindow::chooseInstallation()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, translated("Open HotA installation root"), QString(), QFileDialog::ShowDirsOnly);
    // An empty text means the dialog was cancelled, so the installation and the paths stay as they
    // are.
    if (folder.isEmpty())
        return;
    m_form->heroes3Path->setText(folder);
    // Needed because only the file name field has its textChanged signal connected; setText on the
    // installation field updates no path.
    updateOutputPaths();
}

// Goes by the file on disk and not by what this window has generated, so a map from an earlier
// session can be shown as well.
void MapToolWindow::showMapEditor()
{
    Form&           f    = *m_form;
    const fs::path  path = Gui::qStringToPath(f.zrMapPath->text());
    std::error_code ec;
    // Nothing generated under this name yet: there is no map to show.
    if (!fs::is_regular_file(path, ec)) {
        f.labelStatus->setText(translated("No generated map yet"));
        QMessageBox::information(this, translated("No generated map yet"),
            translated("There is no generated map \"%1\" yet: %2 does not exist.\nPress \"Generate map from template\" first.")
                .arg(f.mapFilename->text(), Gui::pathToQString(path)),
            QMessageBox::Ok);
        return;
    }
    // Loading comes before showing, so a hidden editor does not first appear with the map it held
    // before.
    m_mapEditor->load(utf8(f.zrMapPath->text()), false, false);
    m_mapEditor->show();
    // An editor already open behind this window comes forward with the new map.
    m_mapEditor->raise();
    m_mapEditor->activateWindow();
}

// Reads the stored document into m_userSettings and then sets the widgets from that object.
// Without a stored map document or without a database the object keeps the values it was
// constructed with, and the widgets show those.
void MapToolWindow::loadUserSettings()
{
    Form&                      f        = *m_form;
    const Core::IGameDatabase* database = m_modelsProvider->database();
    PropertyTree               document = m_appSettings->loadJsonSettings(s_settingsKey);
    if (document.isMap() && database) {
        // Entries that can not be read are taken out first, with a warning for each, so that one
        // bad entry does not cost the rest of the settings in the strict read below.
        for (const std::string& problem : MapJson::dropUnreadableUserSettings(document, *database))
            Kestrum::Logger(Kestrum::LogLevel::Warning) << "Stored random map settings: " << problem << "; dropped";
        try {
            // saveUserSettings leaves default values out of the document, so missing entries are
            // normal here.
            MapJson::readRngUserSettings({.fillMissing = true, .database = database}, document, *m_userSettings);
        } catch (const std::exception& e) {
            // A read that fails all the same does not stop the window from opening; the widgets
            // are then set from what m_userSettings holds.
            Kestrum::Logger(Kestrum::LogLevel::Warning) << "Stored random map settings ignored: " << e.what();
        }
    }
    // Both tabs work on this one object and write to it when their save is called, so it must not
    // be replaced while the tabs exist.
    f.templateSettingsWidget->setUserSettings(m_userSettings.get());
    f.templateSettingsWidget->updateUI();
    f.tabDifficultySettingsWidget->setUserSettings(m_userSettings.get());
    f.tabDifficultySettingsWidget->updateUI();

    for (int i = 0; i < f.comboBoxMapSize->count(); ++i) {
        // Takes the first entry that is at least as large as the stored size: 100 selects 108. A
        // size above 252 matches no entry and leaves the selection unchanged.
        if (f.comboBoxMapSize->itemData(i, Qt::UserRole).toInt() >= m_userSettings->m_mapSize) {
            f.comboBoxMapSize->setCurrentIndex(i);
            break;
        }
    }
    // The enum value serves as the position in the list, as roadCombo requires.
    f.comboBoxRoadsMain->setCurrentIndex(static_cast<int>(m_userSettings->m_defaultRoad));
    f.comboBoxRoadsInner->setCurrentIndex(static_cast<int>(m_userSettings->m_innerRoad));
    f.comboBoxRoadsBorder->setCurrentIndex(static_cast<int>(m_userSettings->m_borderRoad));
    // Setting is enough: the box starts unchecked, and this method runs once, while the window is
    // being constructed.
    if (m_userSettings->m_hasUnderground)
        f.checkBoxUnderground->setChecked(true);
}

// Collects the values of all tabs in m_userSettings, writes them as JSON and reads the document
// back to compare. On false the reason is already in the log, and generateMap stops, because the
// generator would otherwise run with older settings.
bool MapToolWindow::saveUserSettings()
{
    const Form& f = *m_form;
    try {
        // The two settings tabs put their values into the shared object first; the fields set
        // below belong to the main tab.
        f.templateSettingsWidget->save();
        f.tabDifficultySettingsWidget->save();
        m_userSettings->m_mapSize        = f.comboBoxMapSize->currentData(Qt::UserRole).toInt();
        m_userSettings->m_defaultRoad    = static_cast<RoadType>(f.comboBoxRoadsMain->currentIndex());
        m_userSettings->m_innerRoad      = static_cast<RoadType>(f.comboBoxRoadsInner->currentIndex());
        m_userSettings->m_borderRoad     = static_cast<RoadType>(f.comboBoxRoadsBorder->currentIndex());
        m_userSettings->m_hasUnderground = f.checkBoxUnderground->isChecked();

        PropertyTree document;
        document.convertToMap();
        MapJson::writeRngUserSettings({.resetNode = true, .omitDefaults = true}, *m_userSettings, document);
        // Kept for the diagnostic text, which thus shows the settings of this run even if the
        // stored document changes later.
        m_userSettingsJson = Kestrum::writeJsonToBuffer(document, true);
        m_appSettings->saveJsonSettings(document, s_settingsKey);
        // The settings store reports no failed write; the generator reads this file, so it must hold
        // what was just written.
        if (m_appSettings->loadJsonSettings(s_settingsKey) != document) {
            Kestrum::Logger(Kestrum::LogLevel::Error) << "The random map settings were not written to '"
                                                      << m_appSettings->jsonSettingsPath(s_settingsKey).string() << "'";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // The destructor calls this method too, and an exception that left it there would end the
        // program.
        Kestrum::Logger(Kestrum::LogLevel::Error) << "The random map settings were not saved: " << e.what();
        return false;
    }
}

// Runs the whole generation on the thread of the window, which does not react until it is done.
// The early returns all come before the button is disabled, so none of them leaves it disabled.
void MapToolWindow::generateMap()
{
    Form& f = *m_form;
    // The validator lets the field be empty, and an empty name would give files called just
    // ".json" and ".h3m"; such a name ends here.
    if (!isValidName(f.mapFilename->text())) {
        f.labelStatus->setText(translated("Invalid map file name"));
        return;
    }
    // The installation may have been typed in since the last update, so the paths are derived
    // again before they are read.
    updateOutputPaths();
    const fs::path  zrPath  = Gui::qStringToPath(f.zrMapPath->text());
    const fs::path  h3mPath = Gui::qStringToPath(f.h3mMapPath->text());
    std::error_code ec;
    // One existing file is enough to ask, since both are written under the same name. If the check
    // itself fails, the file counts as absent.
    if (fs::exists(zrPath, ec) || fs::exists(h3mPath, ec)) {
        const auto answer = QMessageBox::question(this, translated("Overwrite map"),
            translated("The map \"%1\" already exists in %2. Overwrite it?")
                .arg(f.mapFilename->text(), Gui::pathToQString(zrPath.parent_path())),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any answer but Yes cancels. Up to here neither the seed nor the stored settings have
        // been touched.
        if (answer != QMessageBox::Yes) {
            f.labelStatus->setText(translated("Cancelled"));
            return;
        }
    }

    // Comes after the question, so a cancelled run keeps the shown seed. The click runs
    // generateNewSeed before the next line, and the increment option applies to it.
    if (f.checkBoxGenerateSeed->isChecked())
        f.pushButtonNewSeed->click();
    if (!saveUserSettings()) {
        f.labelStatus->setText(translated("Failed to save user settings"));
        return;
    }

    // Started after the question, so the time the user takes to answer does not count.
    Kestrum::ScopeTimer timer;
    f.labelStatus->setText(translated("Generation..."));
    f.pushButtonGenerate->setEnabled(false);
    // repaint draws at once. An ordinary update would wait for the event loop, which does not run
    // again until the generation is over, and the new status would not be seen.
    f.pushButtonGenerate->repaint();
    f.labelStatus->repaint();

    const QString  templatePath = f.comboBoxTemplateSelect->currentData(Qt::UserRole).toString();
    // A text that is not a number gives 0. The parsed number is used for the generation, the
    // description and the diagnostics alike, so they agree with each other.
    const uint64_t seed         = f.lineEditSeed->text().toULongLong();
    const QString  gameName     = f.mapGamename->text();

    MapConverter::Settings settings;
    settings.m_inputs.m_zrTemplate    = Gui::qStringToPath(templatePath);
    settings.m_outputs.m_zrMap        = zrPath;
    settings.m_outputs.m_h3m.m_binary = h3mPath;
    MapConverter::TemplateSettings templateSettings;
    templateSettings.m_seed             = seed;
    // This is the document saveUserSettings has just written; m_userSettings itself is not handed
    // over, so a change made after that save would not reach the generator.
    templateSettings.m_userSettingsPath = m_appSettings->jsonSettingsPath(s_settingsKey);
    if (f.comboBoxStageDebug->currentIndex() > 0)
        templateSettings.m_showDebugStage = utf8(f.comboBoxStageDebug->currentText());
    // The command line generator uses the same value when its option "heat-stop-after" is not
    // given.
    templateSettings.m_stopAfterHeat = 1000;

    // Collects what the converter reports; the text goes to the log field after success and
    // failure alike.
    std::ostringstream log;
    bool               success = true;
    QStringList        leftOut;
    try {
        // Throws when the folder can not be made; inside the try block that ends as a failed
        // generation with a message and not as an uncaught exception.
        fs::create_directories(zrPath.parent_path());
        fs::create_directories(h3mPath.parent_path());
        MapConverter converter(log, m_databaseContainer, m_rngFactory, settings);
        converter.setTemplateSettings(templateSettings);
        // Fills converter.m_map, which the steps below read and change, so it has to run first.
        converter.run(MapConverter::Task::ZRTplToZRMap, 0);
        // A player without a name is listed by its id.
        for (Core::LibraryPlayerConstPtr player : ZRTemplateProcessor::playersWithoutZone(converter.m_map.m_rngTemplate))
            leftOut << QString::fromStdString(player->untranslatedName.empty() ? player->id : player->untranslatedName);
        // Only the h3m carries the in-game name, the version and the build id.
        if (!gameName.isEmpty()) {
            // With an empty in-game name this whole block is skipped, and the name and description
            // stay as the generator made them.
            const std::string prefix = utf8(gameName);
            ZRMap&            map    = converter.m_map;
            // The game name "Evening" and the generated name "Duel" give "Evening - Duel"; the
            // description gets the same prefix.
            map.m_name               = prefix + " - " + map.m_name;
            map.m_descr              = prefix + " - " + map.m_descr + "\n";
            if (f.checkBoxShowSeed->isChecked())
                map.m_descr += "\nseed:" + std::to_string(seed);
            map.m_descr += "\ngeneratorVersion:" + utf8(m_version);
            map.m_descr += "\nbuildId:" + utf8(m_buildId);
        }
        // Saves the map as it stands now, so the changes to the name and description have to be
        // made before this.
        converter.run(MapConverter::Task::SaveH3M, 0);
    } catch (const std::exception& e) {
        // Nothing is cleaned up: if the H3M step fails, a JSON map written before it stays on
        // disk.
        success = false;
        log << e.what() << "\n";
        QMessageBox::warning(this, translated("Error occured"),
            translated(
                "Error occured during template generation. \nCheck text area with log at 'extra' tab and contact developers."),
            QMessageBox::Ok);
    }

    f.textEditLogOutput->setPlainText(QString::fromStdString(log.str()));
    // Gathers what is needed to repeat the run: the build, the seed, the template and the
    // settings.
    QString diagnostics;
    diagnostics += "version: " + m_version + "\n";
    diagnostics += "buildId: " + m_buildId + "\n";
    diagnostics += "seed: " + QString::number(seed) + "\n";
    diagnostics += "template: " + templatePath + "\n";
    diagnostics += "userSettings:\n" + QString::fromStdString(m_userSettingsJson) + "\n";
    f.textEditDiagInfo->setPlainText(diagnostics);

    // The timer counts in microseconds, and the division drops the remainder: 2345678 is shown as
    // 2345 ms. After a failure the time the message box stood open is included.
    QString status =
        (success ? translated("Success") : translated("Error!")) + " - " + translated("%1 ms.").arg(timer.elapsedUS() / 1000);
    // The list may already be filled when the H3M step fails; it is shown only for a run that
    // succeeded.
    if (success && !leftOut.isEmpty())
        status += " - " + translated("Players left out, the template has no zone for them: %1").arg(leftOut.join(", "));
    f.labelStatus->setText(status);
    // A wrapped status takes more lines: the window grows rather than squeezing the fields.
    if (QWidget* top = window(); top->height() < top->sizeHint().height())
        top->resize(top->width(), top->sizeHint().height());
    // A standard exception is caught above, so this line is reached after a failed run too, and
    // the user can try again.
    f.pushButtonGenerate->setEnabled(true);
}

}
