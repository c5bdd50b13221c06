#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <filesystem>
#include <string>

class QSettings;
class QWidget;

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia::Gui {

// The preferences that every GUI program shares, and free-form JSON settings files by key.
// The GUI application owns the implementation; windows, widgets and models get this interface.
class ZRGUIUTILS_EXPORT IAppSettings {
public:
    struct Sound {
        int musicVolumePercent   = 20;
        int effectsVolumePercent = 20;
    };

    struct Battle {
        int  walkTimePercent     = 100;
        int  otherTimePercent    = 100;
        int  shiftSpeedupPercent = 50; // animation time while SHIFT is held
        bool displayGrid         = true;
        bool displayPath         = false;
        bool logMoves            = false;
        bool retaliationHint     = true;
        bool massDamageHint      = true;
        bool counterDamageHint   = true;
    };

    struct Global {
        int         logLevel = 6;
        QString     localeId;   // empty: the system locale
        QStringList localeList; // the locales offered; filled at start, never stored
        QString     databaseIdList = QStringLiteral("hota_base");
        QString     resourcesList  = QStringLiteral("sod_res,hd_res,hota_res");
    };

    struct UI {
        bool displayAbsMoraleLuck = true;
        bool clampAbsMoraleLuck   = true;
    };

    struct AllSettings {
        Sound  sound;
        Battle battle;
        Global global;
        UI     ui;
    };

    virtual ~IAppSettings() = default;

    virtual const Sound&  sound() const  = 0;
    virtual const Battle& battle() const = 0;
    virtual const Global& global() const = 0;
    virtual const UI&     ui() const     = 0;

    // The store of these settings; other windows may keep groups of their own in it.
    virtual QSettings& settingsStore() = 0;
    // Runs the settings dialog modally.
    virtual void showSettingsEditor(QWidget* parent) = 0;

    // The JSON settings file of the key, in the settings folder.
    virtual std::filesystem::path jsonSettingsPath(const std::string& key) const = 0;
    // A null tree when the file is missing or is not JSON.
    virtual Kestrum::PropertyTree loadJsonSettings(const std::string& key) const                              = 0;
    virtual void                  saveJsonSettings(const Kestrum::PropertyTree& tree, const std::string& key) = 0;
};

}
