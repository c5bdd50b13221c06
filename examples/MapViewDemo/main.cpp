// The map view over a generated map: the map file named on the command line, or else the bundled
// template generated with seed 42 into the application-data folder.

#include "Application.hpp"
#include "IAppSettings.hpp"
#include "MapEditorWidget.hpp"
#include "SpriteMap.hpp"

#include "Converter/MapConverter.hpp"
#include "CoreApplication.hpp"
#include "Model/ZRMap.hpp"

#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QMessageBox>

#include <filesystem>
#include <iostream>
#include <sstream>

using namespace Zarovia;

namespace {

// The bundled template beside the binary, or beside its parent folder for the copy that runs on
// the fixture database.
std::filesystem::path findTemplateFolder(const std::filesystem::path& binDir)
{
    for (const auto& folder : {binDir / "templates", binDir.parent_path() / "templates"})
        if (std::filesystem::exists(folder / "fixture_template.json"))
            return folder;
    throw std::runtime_error("No bundled template beside " + binDir.string());
}

std::string generateMap(const Core::CoreApplication& core)
{
    const std::filesystem::path templates = findTemplateFolder(core.getLocations().getBinDir());
    const std::filesystem::path output    = core.getLocations().getAppdataDir() / "MapViewDemo" / "map.json";
    std::filesystem::create_directories(output.parent_path());

    std::ostringstream     log;
    MapConverter::Settings paths;
    paths.m_inputs.m_zrTemplate = templates / "fixture_template.json";
    paths.m_outputs.m_zrMap     = output;
    MapConverter                   converter(log, core.getDatabaseContainer(), core.getRandomGeneratorFactory(), paths);
    MapConverter::TemplateSettings settings;
    settings.m_seed             = 42;
    settings.m_userSettingsPath = templates / "fixture_user_settings.json";
    converter.setTemplateSettings(settings);
    converter.run(MapConverter::Task::ZRTplToZRMap, 0);
    std::cerr << "Generated " << output.string() << "\n";
    return output.string();
}

}

int main(int argc, char** argv)
{
    return Gui::runGuiProgram([&] {
        Core::CoreApplication core("MapViewDemo");
        Gui::Application      app(&core, "MapViewDemo");
        QApplication          qtApp(argc, argv);
        if (!app.load())
            return 1;
        const std::string path = argc > 1 ? std::string(argv[1]) : generateMap(core);

        MapEditorWidget editor(core.getDatabaseContainer(), core.getRandomGeneratorFactory(), app.getGraphicsLibrary(),
            app.getModelsProvider(), app.getAppSettings(), nullptr);
        editor.setWindowTitle(QString::fromStdString("Map view - " + path));
        if (!editor.load(path, false, false))
            return 1;
        const SpriteMap& sprites = editor.spriteMap();
        std::cerr << "Map " << sprites.m_width << " x " << sprites.m_height << " x " << sprites.m_depth << "\n";
        editor.show();
        return qtApp.exec();
    });
}
