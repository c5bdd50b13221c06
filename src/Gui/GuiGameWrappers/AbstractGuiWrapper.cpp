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
// them, so they are exported one by one. Clang ignores the attribute on a member's instantiation and
// GCC refuses it on the class's once the class is defined, so each compiler gets the form it keeps.
#if defined(__clang__)
#define ZR_EXPORT_GET_NAME(W, R) template class ZRGUIGAMEWRAPPERS_EXPORT AbstractGuiWrapper<W, R>;
#else
#define ZR_EXPORT_GET_NAME(W, R) template ZRGUIGAMEWRAPPERS_EXPORT QString AbstractGuiWrapper<W, R>::getName(int) const;
#endif
ZR_EXPORT_GET_NAME(GuiArtifact, Core::LibraryArtifact)
ZR_EXPORT_GET_NAME(GuiFaction, Core::LibraryFaction)
ZR_EXPORT_GET_NAME(GuiHero, Core::LibraryHero)
ZR_EXPORT_GET_NAME(GuiPlayer, Core::LibraryPlayer)
ZR_EXPORT_GET_NAME(GuiSkill, Core::LibrarySecondarySkill)
ZR_EXPORT_GET_NAME(GuiSpell, Core::LibrarySpell)
ZR_EXPORT_GET_NAME(GuiTerrain, Core::LibraryTerrain)
ZR_EXPORT_GET_NAME(GuiUnit, Core::LibraryUnit)
#undef ZR_EXPORT_GET_NAME

}
