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
QString AbstractGuiWrapper<GuiMapBank, Core::LibraryMapBank>::getName(int) const
{
    return localizedText(m_source->presentationParams.name, m_source->untranslatedName, m_source->id);
}

template class AbstractGuiWrapper<GuiArtifact, Core::LibraryArtifact>;
template class AbstractGuiWrapper<GuiFaction, Core::LibraryFaction>;
template class AbstractGuiWrapper<GuiHero, Core::LibraryHero>;
template class AbstractGuiWrapper<GuiMapBank, Core::LibraryMapBank>;
template class AbstractGuiWrapper<GuiPlayer, Core::LibraryPlayer>;
template class AbstractGuiWrapper<GuiSkill, Core::LibrarySecondarySkill>;
template class AbstractGuiWrapper<GuiSpell, Core::LibrarySpell>;
template class AbstractGuiWrapper<GuiTerrain, Core::LibraryTerrain>;
template class AbstractGuiWrapper<GuiUnit, Core::LibraryUnit>;

}
