#pragma once

#include "IAppSettings.hpp"

#include <QtCore/QObject>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Zarovia::Gui {

// The application settings in an INI file of the settings folder, read and written by one table
// of groups and keys, and the JSON settings files beside it. Other libraries see IAppSettings.
class AppSettings : public QObject, public IAppSettings {
    Q_OBJECT
public:
    // Opens the store on settingsFolder/iniFileName; reads nothing yet.
    AppSettings(std::filesystem::path settingsFolder, const std::string& iniFileName);
    ~AppSettings() override;

    const Sound&  sound() const override { return m_data.sound; }
    const Battle& battle() const override { return m_data.battle; }
    const Global& global() const override { return m_data.global; }
    const UI&     ui() const override { return m_data.ui; }

    QSettings& settingsStore() override { return *m_store; }
    // After an accept: writes every group, then emits both volume signals.
    void showSettingsEditor(QWidget* parent) override;

    // A key is a plain file stem: not empty, no separator, no "..". Another key gives an empty path,
    // a null tree on load and no file on save, and is logged as an error.
    std::filesystem::path jsonSettingsPath(const std::string& key) const override;
    Kestrum::PropertyTree loadJsonSettings(const std::string& key) const override;
    // A file that can not be written is logged as an error.
    void saveJsonSettings(const Kestrum::PropertyTree& tree, const std::string& key) override;

    // Reads every key of the table; a missing key leaves its field as it is.
    void load();
    // Writes every key of the table and flushes the file; false (logged) when it can not be written.
    bool save();

    AllSettings& data() { return m_data; }

    // One key of the table and the field it stands for (the pointer of its type is set).
    struct Entry {
        enum Type
        {
            Bool,
            Int,
            String,
        };
        QString  key;
        Type     type;
        bool*    boolValue;
        int*     intValue;
        QString* stringValue;
    };
    struct Group {
        QString            name;
        std::vector<Entry> entries;
    };

signals:
    void setMusicVolume(int percent);
    void setEffectsVolume(int percent);

private:
    std::vector<Group>         m_table;
    AllSettings                m_data;
    std::unique_ptr<QSettings> m_store;
    std::filesystem::path      m_folder;
};

}
