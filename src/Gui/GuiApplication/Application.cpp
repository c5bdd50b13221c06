/*
 * Assembles a GUI program from the core application, the stored settings and a chosen set of
 * services. The constructor checks the options and prepares the settings; load() then starts the
 * logger, loads the core content and a game database, and creates the services in order of
 * dependence. Services hold plain pointers to one another, so releaseServices() takes them down in
 * the opposite direction. Free functions around the class turn failures into an exit code and tell
 * the user when the legacy game's pictures have not been imported.
 */
#include "Application.hpp"

#include "AppSettings.hpp"
#include "GoldenStyle.hpp"

#include "CoreApplication.hpp"
#include "CursorLibrary.hpp"
#include "Database/IGameDatabase.hpp"
#include "Database/IGameDatabaseContainer.hpp"
#include "GraphicsLibrary.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "KnownResources.hpp"
#include "LibraryModelsProvider.hpp"
#include "Logger.hpp"
#include "MusicBox.hpp"
#include "PathText.hpp"
#include "Profiler.hpp"
#include "QtMessageLog.hpp"
#include "ResourceBundles.hpp"

#include <QtCore/QLocale>
#include <QtCore/QResource>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStatusBar>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace Zarovia::Gui {

namespace {

const char* const g_bundles[] = {"Application", "Battle", "Translations"};
// load() appends these to the locale list of the settings, in this order.
const char* const g_locales[] = {"en_US", "ru_RU", "pl_PL", "de_DE", "zh_CN"};

// Parts are neither trimmed nor dropped: "a, b" gives "a" and " b", and an empty text gives one
// empty string.
std::vector<std::string> splitList(const QString& text)
{
    std::vector<std::string> result;
    for (const QString& part : text.split(','))
        result.push_back(part.toStdString());
    return result;
}

}

struct Application::Impl {
    // Not owned: the core application must outlive this object.
    Core::CoreApplication*                    m_coreApp = nullptr;
    // Qt does not take ownership of an installed translator, so these must stay alive while their
    // texts are in use.
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    std::unique_ptr<AppSettings>              m_appSettings;
    QString                                   m_appName;

    QStringList m_registeredBundles; // by this object, so that a second load registers none twice
    bool        m_loaded = false;
};

// Delegates with a full GUI set of services; the other constructor lets a program choose fewer.
Application::Application(Core::CoreApplication* coreApp, std::string name)
    : Application(coreApp,
        {Option::QtResources, Option::GraphicsLibrary, Option::MusicBox, Option::CursorLibrary, Option::ModelsProvider,
            Option::AppStyle},
        name)
{ }

Application::Application(Core::CoreApplication* coreApp, std::set<Option> options, const std::string& name)
    : m_impl(std::make_unique<Impl>())
    , m_options(std::move(options))
{
    if (!coreApp)
        throw std::invalid_argument("Gui::Application needs a core application");
    // The cursor library and the models provider receive the graphics library's pointer in load().
    // Refusing a bad combination here means that load() needs no null check for it.
    const bool graphics = m_options.contains(Option::GraphicsLibrary);
    if (m_options.contains(Option::CursorLibrary) && !graphics)
        throw std::invalid_argument("Gui::Application: the cursor library needs the graphics library option");
    if (m_options.contains(Option::ModelsProvider) && !graphics)
        throw std::invalid_argument("Gui::Application: the models provider needs the graphics library option");

    // Qt's messages from the start of the Qt application on, which comes after this object.
    installQtMessageLog();
    Impl& impl     = *m_impl;
    impl.m_coreApp = coreApp;
    // Every GUI program sees the packs the importer wrote into the user's "Resources" folder.
    coreApp->setLoadUserMods(true);
    impl.m_appName = QString::fromStdString(name);
    // The class of the program's windows (WM_CLASS), which its desktop entry names, whatever path
    // started it; without a name, the application folder's.
    QCoreApplication::setApplicationName(
        name.empty() ? QString::fromUtf8(Core::CoreApplication::getAppFolder()) : impl.m_appName);

    // Uses the core application's data folder, so coreApp must have been checked before this
    // point.
    impl.m_appSettings = std::make_unique<AppSettings>(coreApp->getLocations().getAppdataDir(), "AppConfig.ini");
    impl.m_appSettings->load();
    // A reference into the settings, so the system's locale name, such as "de_DE", lands in the
    // field itself. The save below then stores it together with the defaults of keys the file
    // lacked.
    QString& localeId = impl.m_appSettings->data().global.localeId;
    if (localeId.isEmpty())
        localeId = QLocale::system().name();
    impl.m_appSettings->save();
}

Application::~Application()
{
    // Keeps changes made to the settings in memory during the run, even if nothing else saved
    // them.
    m_impl->m_appSettings->save();
    releaseServices();
}

void Application::releaseServices()
{
    // Users go before what they use: the models provider holds pointers to the music box and the
    // graphics library, and the cursor library holds one to the graphics library. Another owner of
    // a shared pointer could still keep its object alive.
    m_modelsProvider.reset();
    m_cursorLibrary.reset();
    m_graphicsLibrary.reset();
    m_musicBox.reset();
}

IAppSettings* Application::getAppSettings()
{
    return m_impl->m_appSettings.get();
}

const IGraphicsLibrary* Application::getGraphicsLibrary() const
{
    return m_graphicsLibrary.get();
}

const ICursorLibrary* Application::getCursorLibrary() const
{
    return m_cursorLibrary.get();
}

Sound::IMusicBox* Application::getMusicBox() const
{
    return m_musicBox.get();
}

const LibraryModelsProvider* Application::getModelsProvider() const
{
    return m_modelsProvider.get();
}

// Returns false when the core content or a database can not be loaded. The loaded flag then stays
// unset, so the caller may try again; after a success, further calls only log a warning and return
// true.
bool Application::load(int logLevel)
{
    Impl& impl = *m_impl;
    if (impl.m_loaded) {
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "Application::load - already loaded";
        return true;
    }
    // A retry after a failure: the core application is about to replace what the services read.
    releaseServices();
    m_gameDatabase = nullptr;

    Core::CoreApplication&           core     = *impl.m_coreApp;
    AppSettings&                     settings = *impl.m_appSettings;
    const IAppSettings::AllSettings& data     = settings.data();

    // A logLevel of -1 means that the caller has no preference and the stored level applies.
    impl.m_coreApp->initLogger(logLevel == -1 ? data.global.logLevel : logLevel);
    installQtMessageLog();
    Kestrum::Logger(Kestrum::LogLevel::Notice) << "Application started. Log level is " << data.global.logLevel;

    core.setLoadUserModSequence(splitList(data.global.resourcesList));
    if (!core.load())
        return false;

    {
        Kestrum::ProfilerScope         scope("Application game database UI", true);
        const std::vector<std::string> ids = splitList(data.global.databaseIdList);
        m_gameDatabase                     = core.getDatabaseContainer()->getDatabase(ids);
        if (!m_gameDatabase) {
            // The stored list stays as the user wrote it; the default stands in for this run.
            Kestrum::Logger(Kestrum::LogLevel::Error)
                << "Failed to load database with config:" << ids << ", resetting to default.";
            m_gameDatabase = core.getDatabaseContainer()->getDatabase(std::vector<std::string>{"hota_base"});
        }
        if (!m_gameDatabase) {
            Kestrum::Logger(Kestrum::LogLevel::Critical)
                << "Now application is totally broken, even default DB config is not loadable. Pls fix that dear developer.";
            return false;
        }
    }

    Kestrum::Logger(Kestrum::LogLevel::Info) << "Application::load - start";
    const QString          binDir = QString::fromUtf8(core.getLocations().getBinDir().c_str());
    Kestrum::ProfilerScope loadScope("Application::load", true);

    if (m_options.contains(Option::QtResources)) {
        Kestrum::ProfilerScope scope("Qt init resource", true);
        for (const char* bundle : g_bundles) {
            const QString path = resourceBundlePath(binDir, bundle);
            // A path is remembered only when registration succeeds, so a bundle that failed is
            // tried again by a later load. The translators below read from ":/Translations", so
            // the bundles have to be registered first.
            if (!impl.m_registeredBundles.contains(path) && QResource::registerResource(path))
                impl.m_registeredBundles.append(path);
        }
    }
    // Comes before the cursor library and the models provider, which are given its pointer.
    if (m_options.contains(Option::GraphicsLibrary))
        m_graphicsLibrary = std::make_shared<GraphicsLibrary>(core.getResourceLibrary());
    if (m_options.contains(Option::CursorLibrary))
        m_cursorLibrary = std::make_shared<CursorLibrary>(m_graphicsLibrary.get());
    if (m_options.contains(Option::MusicBox)) {
        std::shared_ptr<Core::IRandomGenerator> rng = core.getRandomGeneratorFactory()->create();
        // RandomGeneratorFactory starts its generators at a fixed seed; without a new one, each
        // run would draw the same sequence.
        rng->makeNewSeed();
        m_musicBox = std::make_shared<Sound::MusicBox>(rng, core.getResourceLibrary());
        // Applies the stored volumes once; the connections below carry later changes from the
        // settings editor. Qt drops those connections when the music box is destroyed, so
        // releasing it leaves no dangling receiver.
        m_musicBox->setMusicVolume(data.sound.musicVolumePercent);
        m_musicBox->setEffectsVolume(data.sound.effectsVolumePercent);
        Sound::MusicBox* box = m_musicBox.get();
        QObject::connect(&settings, &AppSettings::setMusicVolume, box, &Sound::MusicBox::setMusicVolume);
        QObject::connect(&settings, &AppSettings::setEffectsVolume, box, &Sound::MusicBox::setEffectsVolume);
    }
    if (m_options.contains(Option::QtResources)) {
        // This list is not in the table of stored keys, so it is filled here. The check keeps a
        // repeated load from adding a locale twice.
        QStringList& localeList = settings.data().global.localeList;
        for (const char* locale : g_locales)
            if (!localeList.contains(locale))
                localeList.append(locale);

        QStringList bases;
        if (!impl.m_appName.isEmpty())
            bases << impl.m_appName;
        // Qt searches the most recently installed translator first, so for a text found in both
        // files this one wins over the program's own.
        bases << "ZaroviaCore";
        qApp->setProperty("currentLocale", data.global.localeId);
        impl.m_translators.clear();
        // The C locale of a bare environment is no language: there is nothing to translate into.
        const bool untranslated = data.global.localeId == "C" || data.global.localeId == "POSIX";
        for (const QString& base : bases) {
            // With the base "ZaroviaCore" and the locale "de_DE" this gives
            // ":/Translations/ZaroviaCore_de_DE.qm". A file that does not load is only logged, and
            // the source texts remain.
            const QString path       = QString(":/Translations/%1_%2.qm").arg(base, data.global.localeId);
            auto          translator = std::make_unique<QTranslator>();
            if (!untranslated && !translator->load(path))
                Kestrum::Logger(Kestrum::LogLevel::Warning) << "load failed:" << path.toUtf8().constData();
            QCoreApplication::installTranslator(translator.get());
            impl.m_translators.push_back(std::move(translator));
        }
    }
    if (m_options.contains(Option::ModelsProvider)) {
        Kestrum::ProfilerScope scope("LibraryModels load", true);
        // The music box pointer is null when its option is off; the graphics library is present,
        // as the constructor insists on it.
        m_modelsProvider = std::make_shared<LibraryModelsProvider>(
            m_gameDatabase, m_musicBox.get(), m_graphicsLibrary.get(), &settings, nullptr);
    }
    if (m_options.contains(Option::AppStyle)) {
        // QApplication takes ownership of the style. The palette is read from the style just set,
        // so this order matters.
        QApplication::setStyle(new GoldenStyle);
        QApplication::setPalette(QApplication::style()->standardPalette());
    }

    Kestrum::Logger(Kestrum::LogLevel::Info) << "Application::load - end";
    // Set last, so that an exception thrown on the way also leaves load() free to run again.
    impl.m_loaded = true;
    return true;
}

// Turns a false result into an exception, which runGuiProgram() reports and converts to an exit
// code when this is called from its body.
void loadContentOrThrow(Application& app, int logLevel)
{
    if (!app.load(logLevel))
        throw std::runtime_error("The game content did not load; the log tells why");
}

int runGuiProgram(const std::function<int()>& body)
{
    // Holds a copy of the text, since what() is only valid while the exception lives and the
    // reporting happens after the handlers.
    std::string message;
    try {
        return body();
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {
        message = "unknown exception";
    }
    std::cerr << "Program stopped by an error: " << message << std::endl;
    Kestrum::Logger(Kestrum::LogLevel::Critical) << "Program stopped by an error: " << message;
    return 1;
}

// Tables that can not be read count as no import, so addNoImportNotice() shows its notice rather
// than letting the exception reach the window.
bool hasImportedPictures()
{
    try {
        return holdsImportedPictures(KnownResources::besideProgram(), Core::CoreApplication::getUserResourcesDir());
    } catch (const std::exception& error) {
        Kestrum::Logger(Kestrum::LogLevel::Warning) << "The known-resources tables can not be read: " << error.what();
        return false;
    }
}

QString noImportNotice()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical() fails for a file that does not exist. The error code overload reports that
    // without throwing, and the text then says plain "README".
    const fs::path  readme = fs::canonical(Kestrum::AppLocations("", "").getBinDir() / "README.md", ec);
    const QString   where  = ec ? QStringLiteral("README") : pathToQString(readme);
    // The path is filled in after translation, because the lookup needs the unchanged source text
    // with its %1.
    return QCoreApplication::translate("Application",
        "The legacy game's pictures and sounds are not imported: the windows show drawn placeholders. Import them with "
        "the Launcher's \"Resource converter\" (%1, \"Importing the legacy game's pictures\").")
        .arg(where);
}

// Returns null when there is no window, when pictures are imported, or when the window has no
// layout that can take the label. Otherwise the window owns the label as its parent, so the caller
// must not delete it.
QLabel* addNoImportNotice(QWidget* window)
{
    if (!window || hasImportedPictures())
        return nullptr;
    // The README's path may break after each "/", so a narrow window keeps its width.
    auto* label = new QLabel(noImportNotice().replace(QLatin1Char('/'), QStringLiteral("/\u200b")), window);
    label->setObjectName(QStringLiteral("labelNoImport"));
    label->setWordWrap(true);
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        main->statusBar()->addWidget(label, 1);
    } else if (auto* box = qobject_cast<QBoxLayout*>(window->layout())) {
        box->addWidget(label);
    } else if (auto* grid = qobject_cast<QGridLayout*>(window->layout())) {
        // Rows count from 0, so rowCount() is the index just past the last one: a grid of 3 rows
        // and 2 columns gets the label in row 3, spanning both columns. The max() keeps the span
        // at 1 or more.
        grid->addWidget(label, grid->rowCount(), 0, 1, std::max(grid->columnCount(), 1));
    } else {
        // The label is already a child of the window and would otherwise stay there outside any
        // layout.
        delete label;
        return nullptr;
    }
    Kestrum::Logger(Kestrum::LogLevel::Notice) << noImportNotice().toStdString();
    return label;
}

}
