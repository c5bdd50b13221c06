#pragma once

// The list model of each record kind, with its icon roles and, for four kinds, its lookup interface.

#include "AbstractGuiWrapperListModel.hpp"
#include "GuiArtifact.hpp"
#include "GuiFaction.hpp"
#include "GuiHero.hpp"
#include "GuiMapBank.hpp"
#include "GuiPlayer.hpp"
#include "GuiProviders.hpp"
#include "GuiSkill.hpp"
#include "GuiSpell.hpp"
#include "GuiTerrain.hpp"
#include "GuiUnit.hpp"
#include "LibraryMetaTypes.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <string>

namespace Zarovia::Gui {

extern template class AbstractGuiWrapperListModel<GuiArtifact>;
extern template class AbstractGuiWrapperListModel<GuiFaction>;
extern template class AbstractGuiWrapperListModel<GuiHero>;
extern template class AbstractGuiWrapperListModel<GuiMapBank>;
extern template class AbstractGuiWrapperListModel<GuiPlayer>;
extern template class AbstractGuiWrapperListModel<GuiSkill>;
extern template class AbstractGuiWrapperListModel<GuiSpell>;
extern template class AbstractGuiWrapperListModel<GuiTerrain>;
extern template class AbstractGuiWrapperListModel<GuiUnit>;

// Roles 1, IconSmallRole, IconMediumRole and IconLargeRole: the stash icon.
class ZRGUIGAMEWRAPPERS_EXPORT ArtifactsModel : public AbstractGuiWrapperListModel<GuiArtifact> {
public:
    static const std::string s_catapult;
    static const std::string s_spellbook;

    ArtifactsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~ArtifactsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    // Null when the database has no such artifact.
    const GuiArtifact* findCatapult() const;
    const GuiArtifact* findSpellbook() const;
    // The picture of a locked artifact slot.
    QPixmap getLockIcon() const;

private:
    IAsyncPixmapPtr m_lockIcon;
};

// No roles of its own.
class ZRGUIGAMEWRAPPERS_EXPORT FactionsModel : public AbstractGuiWrapperListModel<GuiFaction> {
public:
    FactionsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~FactionsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Roles 1 and IconSmallRole: the small portrait; IconMediumRole and IconLargeRole: the large one.
class ZRGUIGAMEWRAPPERS_EXPORT HeroesModel : public AbstractGuiWrapperListModel<GuiHero>, public GuiHeroProvider {
public:
    HeroesModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~HeroesModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    using AbstractGuiWrapperListModel::find;
    const GuiHero* find(const Core::LibraryHero* record) const override;
};

// Roles 1 and IconSmallRole: the icon; VariantNamesRole: the variant names.
class ZRGUIGAMEWRAPPERS_EXPORT MapBanksModel : public AbstractGuiWrapperListModel<GuiMapBank> {
public:
    MapBanksModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~MapBanksModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Roles 1 and IconSmallRole: the icon.
class ZRGUIGAMEWRAPPERS_EXPORT PlayersModel : public AbstractGuiWrapperListModel<GuiPlayer> {
public:
    PlayersModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~PlayersModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Roles 1 and IconSmallRole: the small expert icon.
class ZRGUIGAMEWRAPPERS_EXPORT SkillsModel : public AbstractGuiWrapperListModel<GuiSkill>, public GuiSkillProvider {
public:
    SkillsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~SkillsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    using AbstractGuiWrapperListModel::find;
    const GuiSkill* find(const Core::LibrarySecondarySkill* record) const override;
};

// Roles 1 and IconSmallRole: the int icon.
class ZRGUIGAMEWRAPPERS_EXPORT SpellsModel : public AbstractGuiWrapperListModel<GuiSpell>, public GuiSpellProvider {
public:
    SpellsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~SpellsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    using AbstractGuiWrapperListModel::find;
    const GuiSpell* find(const Core::LibrarySpell* record) const override;
};

// Roles 1 and IconSmallRole: the icon.
class ZRGUIGAMEWRAPPERS_EXPORT TerrainsModel : public AbstractGuiWrapperListModel<GuiTerrain> {
public:
    TerrainsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~TerrainsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
};

// Roles 1 and IconSmallRole: the small portrait; IconMediumRole and IconLargeRole: the large one.
class ZRGUIGAMEWRAPPERS_EXPORT UnitsModel : public AbstractGuiWrapperListModel<GuiUnit>, public GuiUnitProvider {
public:
    UnitsModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~UnitsModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

    using AbstractGuiWrapperListModel::find;
    const GuiUnit* find(const Core::LibraryUnit* record) const override;
};

}
