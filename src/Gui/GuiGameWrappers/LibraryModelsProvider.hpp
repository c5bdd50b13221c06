#pragma once

#include "IGraphicsLibrary.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QObject>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class IAppSettings;
class ArtifactsModel;
class FactionsModel;
class HeroesModel;
class MapBanksModel;
class PlayersModel;
class SkillsModel;
class SpellsModel;
class TerrainsModel;
class UiCommonModel;
class UnitsModel;

// The one way to the game content for widgets: a list model per record kind, filled with the
// wrappers of every record of the database, and the common UI model. Built once, never changed;
// the models are its children. The database, the services and the settings must outlive it.
class ZRGUIGAMEWRAPPERS_EXPORT LibraryModelsProvider : public QObject {
    Q_OBJECT
public:
    // Makes every wrapper (pictures load on first use) and loads the resource icons now.
    LibraryModelsProvider(const Core::IGameDatabase* database, Sound::IMusicBox* musicBox,
        const IGraphicsLibrary* graphicsLibrary, const IAppSettings* appSettings, QObject* parent);
    ~LibraryModelsProvider() override;

    ArtifactsModel*            artifacts() const { return m_artifacts; }
    FactionsModel*             factions() const { return m_factions; }
    HeroesModel*               heroes() const { return m_heroes; }
    MapBanksModel*             mapBanks() const { return m_mapBanks; }
    PlayersModel*              players() const { return m_players; }
    SkillsModel*               skills() const { return m_skills; }
    SpellsModel*               spells() const { return m_spells; }
    TerrainsModel*             terrains() const { return m_terrains; }
    UiCommonModel*             ui() const { return m_ui; }
    UnitsModel*                units() const { return m_units; }
    const IAppSettings*        appSettings() const { return m_appSettings; }
    const Core::IGameDatabase* database() const { return m_database; }

private:
    ArtifactsModel*            m_artifacts = nullptr;
    FactionsModel*             m_factions  = nullptr;
    HeroesModel*               m_heroes    = nullptr;
    MapBanksModel*             m_mapBanks  = nullptr;
    PlayersModel*              m_players   = nullptr;
    SkillsModel*               m_skills    = nullptr;
    SpellsModel*               m_spells    = nullptr;
    TerrainsModel*             m_terrains  = nullptr;
    UiCommonModel*             m_ui        = nullptr;
    UnitsModel*                m_units     = nullptr;
    const IAppSettings*        m_appSettings;
    const Core::IGameDatabase* m_database;
};

}
