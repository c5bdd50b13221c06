// The map view over a generated map: the map file named on the command line, or else the shipped
// random-map template 2SM2a generated with seed 42 for red against blue on a 72 x 72 map into
// the application-data folder.

#include "Application.hpp"
#include "IAppSettings.hpp"
#include "MapEditorWidget.hpp"
#include "SpriteMap.hpp"

#include "Converter/MapConverter.hpp"
#include "CoreApplication.hpp"
#include "FileIOUtils.hpp"
#include "Model/ZRMap.hpp"

#include <QtWidgets/QApplication>

#include <filesystem>
#include <iostream>
#include <sstream>

using namespace Zarovia;

namespace {

const char* const s_template = "2sm2a.json";

// Generates the map and returns its path. Both the settings and the map have fixed names in one
// folder, so a later run writes to the same files.
std::string generateMap(const Core::CoreApplication& core)
{
    // Checked first, so that a missing template is reported with its full path before any folder
    // or file is made.
    const std::filesystem::path templatePath = core.getLocations().getBinDir() / "templates" / s_template;
    if (!std::filesystem::exists(templatePath))
        throw std::runtime_error("No shipped template " + templatePath.string());
    const std::filesystem::path folder = core.getLocations().getAppdataDir() / "MapViewDemo";
    // Must come before the write below, which needs the folder; it does nothing if the folder
    // already exists.
    std::filesystem::create_directories(folder);
    const std::filesystem::path output       = folder / "map.json";
    const std::filesystem::path userSettings = folder / "user_settings.json";
    // Enables two players in different teams, 0 and 1, and sets the map size.
    Kestrum::writeFileFromBuffer(userSettings,
        R"({"players": {"sod.player.red": {"enabled": true, "team": 0}, "sod.player.blue": {"enabled": true, "team": 1}},)"
        R"( "mapSize": 72})");

    // The converter writes its messages into this local stream, which is dropped on return and
    // never printed.
    std::ostringstream     log;
    MapConverter::Settings paths;
    paths.m_inputs.m_zrTemplate = templatePath;
    paths.m_outputs.m_zrMap     = output;
    MapConverter                   converter(log, core.getDatabaseContainer(), core.getRandomGeneratorFactory(), paths);
    MapConverter::TemplateSettings settings;
    settings.m_seed             = 42;
    settings.m_userSettingsPath = userSettings;
    // The seed and the settings path must be handed over before run().
    converter.setTemplateSettings(settings);
    converter.run(MapConverter::Task::ZRTplToZRMap, 0);
    std::cerr << "Generated " << output.string() << " from " << templatePath.string() << "\n";
    return output.string();
}

}

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("MapViewDemo");
        Gui::Application      app(&core, "MapViewDemo");
        QApplication          qtApp(argc, argv);
        Gui::loadContentOrThrow(app);
        // The map is generated only when no file is named.
        const std::string path = argc > 1 ? std::string(argv[1]) : generateMap(core);

        MapEditorWidget editor(core.getDatabaseContainer(), core.getRandomGeneratorFactory(), app.getGraphicsLibrary(),
            app.getModelsProvider(), app.getAppSettings(), nullptr);
        editor.setWindowTitle(QString::fromStdString("Map view - " + path));
        Gui::addNoImportNotice(&editor);
        // If the map cannot be loaded, the program ends with 1 before a window is shown.
        if (!editor.load(path, false, false))
            return 1;
        const SpriteMap& sprites = editor.spriteMap();
        std::cerr << "Map " << sprites.m_width << " x " << sprites.m_height << " x " << sprites.m_depth << "\n";
        // show() returns at once, so the event loop below keeps the editor open.
        editor.show();
        return qtApp.exec();
    });
}
