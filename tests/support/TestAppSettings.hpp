#pragma once

// Application settings in a temporary folder: the defaults until a test changes `m_data`, an INI
// store and the JSON settings files there. Part of the GUI test harness.

#include "IAppSettings.hpp"
#include "TestUtils.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <QtCore/QSettings>
#include <QtCore/QString>

#include <filesystem>
#include <string>

namespace Zarovia::Testing {

class TestAppSettings : public Gui::IAppSettings {
public:
    TestAppSettings()
        : m_store(QString::fromStdString((m_dir.path() / "AppConfig.ini").string()), QSettings::IniFormat)
    { }

    const Sound&  sound() const override { return m_data.sound; }
    const Battle& battle() const override { return m_data.battle; }
    const Global& global() const override { return m_data.global; }
    const UI&     ui() const override { return m_data.ui; }

    QSettings& settingsStore() override { return m_store; }
    void       showSettingsEditor(QWidget*) override { ++m_editorRuns; }

    std::filesystem::path jsonSettingsPath(const std::string& key) const override { return m_dir.path() / (key + ".json"); }
    Kestrum::PropertyTree loadJsonSettings(const std::string& key) const override
    {
        std::string           text;
        Kestrum::PropertyTree tree;
        if (Kestrum::readFileIntoBufferNoexcept(jsonSettingsPath(key), text) && Kestrum::readJsonFromBufferNoexcept(text, tree))
            return tree;
        return {};
    }
    void saveJsonSettings(const Kestrum::PropertyTree& tree, const std::string& key) override
    {
        std::string text;
        if (Kestrum::writeJsonToBufferNoexcept(text, tree, true))
            Kestrum::writeFileFromBufferNoexcept(jsonSettingsPath(key), text);
    }

    const std::filesystem::path& folder() const { return m_dir.path(); }

    AllSettings m_data;           // what the getters hand out; tests change it freely
    int         m_editorRuns = 0; // calls of showSettingsEditor

private:
    TempDir   m_dir;
    QSettings m_store;
};

}
