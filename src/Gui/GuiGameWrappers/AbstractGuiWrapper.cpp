#include "AbstractGuiWrapper.hpp"

#include "GuiArtifact.hpp"
#include "GuiFaction.hpp"
#include "GuiHero.hpp"
#include "GuiMapBank.hpp"
#include "GuiPlayer.hpp"
#include "GuiSkill.hpp"
#include "GuiSpell.hpp"
#include "GuiTerrain.hpp"
#include "GuiUnit.hpp"
#include "LocalizedText.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

namespace Zarovia::Gui {

template<class W, class R>
QString AbstractGuiWrapper<W, R>::getName(int) const
{
    return localizedText(m_source->pres.name, m_source->untranslatedName, m_source->id);
}

// Map banks keep their presentation under another name.
template<>
ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiMapBank, Core::LibraryMapBank>::getName(int) const
{
    return localizedText(m_source->presentationParams.name, m_source->untranslatedName, m_source->id);
}

// The records are types of their own library, which would keep these hidden; other libraries call
// them, so they are exported one by one.
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiArtifact, Core::LibraryArtifact>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiFaction, Core::LibraryFaction>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiHero, Core::LibraryHero>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiPlayer, Core::LibraryPlayer>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiSkill, Core::LibrarySecondarySkill>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiSpell, Core::LibrarySpell>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiTerrain, Core::LibraryTerrain>::getName(int) const;
template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<GuiUnit, Core::LibraryUnit>::getName(int) const;

}
