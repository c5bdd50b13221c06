#pragma once

// A GUI application over a temporary application-data folder, with its INI file at hand. Part of
// the GUI test harness; link ZRGuiApplication.

#include "Application.hpp"
#include "IAppSettings.hpp"

#include "AppDataFolder.hpp"

#include "CoreApplication.hpp"

#include <QtCore/QSettings>
#include <QtCore/QVariant>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace Zarovia::Testing {

struct GuiAppFixture {
    using Option = Gui::Application::Option;

    std::filesystem::path iniPath() const { return appData.folder() / "AppConfig.ini"; }

    // Writes "group/key" values into the INI file before the application reads it.
    void writeIni(std::initializer_list<std::pair<const char*, QVariant>> values) const
    {
        std::filesystem::create_directories(appData.folder());
        QSettings ini(QString::fromStdString(iniPath().string()), QSettings::IniFormat);
        for (const auto& [key, value] : values)
            ini.setValue(key, value);
    }

    QVariant readIni(const char* key) const
    {
        return QSettings(QString::fromStdString(iniPath().string()), QSettings::IniFormat).value(key);
    }

    Gui::Application& start(std::set<Option> options, const std::string& name = "")
    {
        app = std::make_unique<Gui::Application>(&core, std::move(options), name);
        return *app;
    }

    // Ends the application, which writes the settings.
    void stop() { app.reset(); }

    AppDataFolder                     appData;
    Core::CoreApplication             core{"GuiAppTest"};
    std::unique_ptr<Gui::Application> app;
};

}
