#pragma once

#include "ZRClassicImporterUtilExport.hpp"

#include <QByteArray>
#include <QList>

#include <filesystem>
#include <string>
#include <vector>

namespace Zarovia::Core {
class IGameDatabase;
}

namespace Zarovia {

// Turns the text tables of a legacy installation into translation update files
// (".zrdb.json") of the game database, in the installation's language.
class ZRCLASSICIMPORTERUTIL_EXPORT LocalizationConverter {
public:
    // Record ids by legacy index; "" where no record has the index.
    struct LegacyIds {
        std::vector<std::string> m_units;
        std::vector<std::string> m_artifacts;
        std::vector<std::string> m_heroes;
        std::vector<std::string> m_skills;
        std::vector<std::string> m_spells;
        std::vector<std::string> m_factions;
    };

    // Either database may be null (not loaded): the extractions that need it then write nothing.
    LocalizationConverter(const Core::IGameDatabase* hotaDatabase, const Core::IGameDatabase* sodDatabase);

    // Tab-separated tables of the base game ("crtraits.txt" and the rest) in folder.
    void extractSOD(const std::filesystem::path& folder, const std::filesystem::path& output);
    // Per-object text files of the add-on, only the objects beyond the base game.
    void extractHOTA(const std::filesystem::path& folder, const std::filesystem::path& output);

private:
    using Row   = QList<QByteArray>;
    using Table = QList<Row>;

    Table readTable(const std::filesystem::path& path) const;

private:
    LegacyIds m_hotaIds;
    LegacyIds m_sodIds;
    bool      m_hasHota = false;
    bool      m_hasSod  = false;
};

}
