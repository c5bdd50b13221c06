/*
 * Turns the game database into the list models that widgets read, all within one constructor. The
 * models are made first, then each is filled from the matching database container, and last the
 * resource icons are loaded into the common UI model. Resources get no list model of their own;
 * widgets find their icons by resource id. After construction the class only hands out the stored
 * pointers.
 */
#include "LibraryModelsProvider.hpp"

#include "LocalizedText.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "PixmapFit.hpp"

#include "Database/IGameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

namespace Zarovia::Gui {

namespace {

// Both types are deduced from the arguments, so a model paired with a container of the wrong
// record kind fails to compile if its addRecord does not take that record. Rows are added in the
// container's order.
template<class Model, class R>
void fill(Model* model, const Core::IGameDatabase::ContainerInterface<R>* container)
{
    for (const R* record : container->records())
        model->addRecord(record);
}

}

LibraryModelsProvider::LibraryModelsProvider(const Core::IGameDatabase* database, Sound::IMusicBox* musicBox,
    const IGraphicsLibrary* graphicsLibrary, const IAppSettings* appSettings, QObject* parent)
    : QObject(parent)
    , m_appSettings(appSettings)
    , m_database(database)
{
    // Passing this as parent makes the provider own the models; QObject deletes them with it, so
    // no delete is needed.
    m_artifacts = new ArtifactsModel(musicBox, graphicsLibrary, this);
    m_factions  = new FactionsModel(musicBox, graphicsLibrary, this);
    m_heroes    = new HeroesModel(musicBox, graphicsLibrary, this);
    m_mapBanks  = new MapBanksModel(musicBox, graphicsLibrary, this);
    m_players   = new PlayersModel(musicBox, graphicsLibrary, this);
    m_skills    = new SkillsModel(musicBox, graphicsLibrary, this);
    m_spells    = new SpellsModel(musicBox, graphicsLibrary, this);
    m_terrains  = new TerrainsModel(musicBox, graphicsLibrary, this);
    m_units     = new UnitsModel(musicBox, graphicsLibrary, this);
    m_ui        = new UiCommonModel(musicBox, graphicsLibrary, this);

    fill(m_artifacts, database->artifacts());
    fill(m_factions, database->factions());
    fill(m_heroes, database->heroes());
    fill(m_mapBanks, database->mapBanks());
    fill(m_players, database->players());
    fill(m_skills, database->secSkills());
    fill(m_spells, database->spells());
    fill(m_terrains, database->terrains());
    fill(m_units, database->units());

    // The only pictures loaded now; the small ones are ready for painting. A missing icon is a tile
    // with the resource's name, drawn in each size (a reduced tile would lose its frame and letters).
    for (const Core::LibraryResource* resource : database->resources()->records()) {
        // The name also serves as the text of the fallback tile.
        const QString name    = localizedText(resource->pres.name, resource->untranslatedName, resource->id);
        const QPixmap picture = graphicsLibrary->getPixmapByKey(graphicsLibrary->splitKeyFromString(resource->pres.icon))->get();
        const QString id      = QString::fromStdString(resource->id);
        // Both maps use the record's id as key, so one id finds either size.
        m_ui->resourceIcons.insert(id, pictureOrName(picture, name, PictureSize::iconSmall));
        // The fit runs before the fallback is chosen, so a tile is drawn directly at 24 x 24 and
        // never scaled.
        m_ui->resourceIconsSmall.insert(id, pictureOrName(fitPixmap(picture, QSize(24, 24), false), name, QSize(24, 24)));
    }
}

LibraryModelsProvider::~LibraryModelsProvider() = default;

}
