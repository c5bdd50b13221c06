#pragma once

#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

namespace Zarovia::Gui {

class GuiHero;
class GuiSkill;
class GuiSpell;
class GuiUnit;

// The wrapper of a record, for users that need lookups and not a whole list model. Null for a
// record the provider does not hold.
class ZRGUIGAMEWRAPPERS_EXPORT GuiUnitProvider {
public:
    virtual ~GuiUnitProvider();
    virtual const GuiUnit* find(const Core::LibraryUnit* record) const = 0;
};

class ZRGUIGAMEWRAPPERS_EXPORT GuiHeroProvider {
public:
    virtual ~GuiHeroProvider();
    virtual const GuiHero* find(const Core::LibraryHero* record) const = 0;
};

class ZRGUIGAMEWRAPPERS_EXPORT GuiSkillProvider {
public:
    virtual ~GuiSkillProvider();
    virtual const GuiSkill* find(const Core::LibrarySecondarySkill* record) const = 0;
};

class ZRGUIGAMEWRAPPERS_EXPORT GuiSpellProvider {
public:
    virtual ~GuiSpellProvider();
    virtual const GuiSpell* find(const Core::LibrarySpell* record) const = 0;
};

}
