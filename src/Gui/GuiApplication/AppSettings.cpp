/*
 * Keeps the application's settings in memory and moves them to and from an INI file. The
 * constructor builds a table that ties each key to a field of m_data, and load() and save() both
 * walk this table, so a setting added there is read and written without further code. The editor
 * dialog works on the same data and store, and an accepted edit is saved before the volume signals
 * go out. Separate JSON files in the same folder are reached by key through jsonSettingsPath().
 */
#include "AppSettings.hpp"

#include "SettingsWidget.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"
#include "PropertyTree.hpp"

#include <QtCore/QSettings>

namespace Zarovia::Gui {

namespace {

// Keeps the address of the field, not its value, so the field must live as long as the table. The
// other two pointers stay null, and type tells which one may be followed.
AppSettings::Entry boolEntry(const char* key, bool& value)
{
    return {key, AppSettings::Entry::Bool, &value, nullptr, nullptr};
}
AppSettings::Entry intEntry(const char* key, int& value)
{
    return {key, AppSettings::Entry::Int, nullptr, &value, nullptr};
}
AppSettings::Entry stringEntry(const char* key, QString& value)
{
    return {key, AppSettings::Entry::String, nullptr, nullptr, &value};
}

bool isPlainKey(const std::string& key)
{
    // The explicit length 3 lets the search set hold the NUL character, at which a plain literal
    // would end. A ".." is refused anywhere, so "a..b" fails as well.
    return !key.empty() && key.find_first_of(std::string("/\\\0", 3)) == std::string::npos && key.find("..") == std::string::npos;
}

}

AppSettings::AppSettings(std::filesystem::path settingsFolder, const std::string& iniFileName)
    : m_folder(std::move(settingsFolder))
{
    // The table entries point into m_data of this very object, so load() writes straight into what
    // sound(), battle(), global() and ui() return.
    Sound&  sound  = m_data.sound;
    Battle& battle = m_data.battle;
    Global& global = m_data.global;
    UI&     ui     = m_data.ui;
    m_table.push_back({"sound",
        {intEntry("musicVolumePercent", sound.musicVolumePercent),
            intEntry("effectsVolumePercent", sound.effectsVolumePercent)}});
    m_table.push_back({"battle",
        {intEntry("shiftSpeedupPercent", battle.shiftSpeedupPercent), intEntry("walkTimePercent", battle.walkTimePercent),
            intEntry("otherTimePercent", battle.otherTimePercent), boolEntry("displayGrid", battle.displayGrid),
            boolEntry("displayPath", battle.displayPath), boolEntry("logMoves", battle.logMoves),
            boolEntry("retaliationHint", battle.retaliationHint), boolEntry("massDamageHint", battle.massDamageHint),
            boolEntry("counterDamageHint", battle.counterDamageHint)}});
    m_table.push_back({"global",
        {intEntry("logLevel", global.logLevel), stringEntry("localeId", global.localeId),
            stringEntry("databaseIdList", global.databaseIdList), stringEntry("resourcesList", global.resourcesList)}});
    m_table.push_back({"ui",
        {boolEntry("displayAbsMoraleLuck", ui.displayAbsMoraleLuck), boolEntry("clampAbsMoraleLuck", ui.clampAbsMoraleLuck)}});

    const std::filesystem::path iniPath = m_folder / iniFileName;
    m_store                             = std::make_unique<QSettings>(QString::fromUtf8(iniPath.c_str()), QSettings::IniFormat);
}

AppSettings::~AppSettings() = default;

void AppSettings::load()
{
    for (const Group& group : m_table) {
        // The group name becomes a prefix, as in "sound/musicVolumePercent". Each beginGroup()
        // needs its endGroup(), or the next group would nest inside this one.
        m_store->beginGroup(group.name);
        for (const Entry& entry : group.entries) {
            switch (entry.type) {
                // The field's current value is passed as the fallback, so a key absent from the
                // file keeps the default.
                case Entry::Bool: *entry.boolValue = m_store->value(entry.key, *entry.boolValue).toBool(); break;
                case Entry::Int: *entry.intValue = m_store->value(entry.key, *entry.intValue).toInt(); break;
                case Entry::String: *entry.stringValue = m_store->value(entry.key, *entry.stringValue).toString(); break;
            }
        }
        m_store->endGroup();
    }
}

bool AppSettings::save()
{
    for (const Group& group : m_table) {
        m_store->beginGroup(group.name);
        for (const Entry& entry : group.entries) {
            switch (entry.type) {
                case Entry::Bool: m_store->setValue(entry.key, *entry.boolValue); break;
                case Entry::Int: m_store->setValue(entry.key, *entry.intValue); break;
                case Entry::String: m_store->setValue(entry.key, *entry.stringValue); break;
            }
        }
        m_store->endGroup();
    }
    // setValue() may leave changes in memory; sync() writes them out and updates status(), so the
    // check has to come after it.
    m_store->sync();
    if (m_store->status() == QSettings::NoError)
        return true;
    Kestrum::Logger(Kestrum::LogLevel::Error)
        << "Failed to write settings file '" << m_store->fileName().toUtf8().constData() << "'";
    return false;
}

void AppSettings::showSettingsEditor(QWidget* parent)
{
    SettingsWidget dialog(*m_store, m_data, parent);
    // A dialog closed in any other way skips the save and the signals.
    if (dialog.exec() != QDialog::Accepted)
        return;
    save();
    // Sent whether or not the save worked, so listeners follow the values now in memory.
    emit setMusicVolume(m_data.sound.musicVolumePercent);
    emit setEffectsVolume(m_data.sound.effectsVolumePercent);
}

std::filesystem::path AppSettings::jsonSettingsPath(const std::string& key) const
{
    if (!isPlainKey(key)) {
        Kestrum::Logger(Kestrum::LogLevel::Error) << "Settings key '" << key << "' is not a plain file name";
        return {};
    }
    // The key "window" gives window.json in the settings folder.
    return m_folder / (key + ".json");
}

Kestrum::PropertyTree AppSettings::loadJsonSettings(const std::string& key) const
{
    const std::filesystem::path path = jsonSettingsPath(key);
    std::string                 text;
    Kestrum::PropertyTree       tree;
    // Each step runs only if the one before it succeeded. The tree is returned only after a full
    // parse, so a failed one leaves no partial content for the caller.
    if (!path.empty() && Kestrum::readFileIntoBufferNoexcept(path, text) && Kestrum::readJsonFromBufferNoexcept(text, tree))
        return tree;
    return {};
}

void AppSettings::saveJsonSettings(const Kestrum::PropertyTree& tree, const std::string& key)
{
    const std::filesystem::path path = jsonSettingsPath(key);
    // jsonSettingsPath() has already logged the bad key.
    if (path.empty())
        return;
    std::string text;
    // The tree is turned into text first, so a failed conversion never touches the existing file.
    if (!Kestrum::writeJsonToBufferNoexcept(text, tree, true) || !Kestrum::writeFileFromBufferNoexcept(path, text))
        Kestrum::Logger(Kestrum::LogLevel::Error) << "Failed to write settings file '" << path.string() << "'";
}

}
