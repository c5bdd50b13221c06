// Game database build: any database tree either builds a database, whose every kind lists each of
// its records once, or is refused with an error; nothing else leaves the build.

#include "Database/GameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"

#include "JsonUtils.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>

namespace {

// Duplicates are told by address, so two records at different addresses both pass even if their
// ids are equal.
template<class T>
void checkList(const Zarovia::Core::IGameDatabase::ContainerInterface<T>& container)
{
    std::set<const T*> seen;
    for (const T* record : container.records()) {
        // A null record stops at the left operand, and `insert` gives false for a pointer already
        // seen; either aborts, so the next line can read `record->id`.
        ZrFuzz::check(record && seen.insert(record).second, "a kind lists each record once, none null");
        ZrFuzz::check(container.find(record->id) != nullptr, "a listed record is found by its id");
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initializer runs on the first input only, before anything is parsed.
    static const bool silenced = (ZrFuzz::silenceLogging(), true);
    (void)silenced;

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
    // Declared outside the try so that the checks below run outside it too: an exception thrown
    // there is not taken for a refused tree.
    std::unique_ptr<Zarovia::Core::GameDatabase> database;
    try {
        database = std::make_unique<Zarovia::Core::GameDatabase>(tree);
    } catch (const std::exception&) {
        return 0;
    }
    checkList(*database->units());
    checkList(*database->heroes());
    checkList(*database->factions());
    checkList(*database->artifacts());
    // `checkList` has already aborted on a null record, so these two loops dereference without
    // testing.
    for (const Zarovia::Core::LibraryUnit* unit : database->units()->records())
        ZrFuzz::check(unit->factionId && unit->baseUpgrade, "a unit of a built database has a faction and a base unit");
    for (const Zarovia::Core::LibraryHero* hero : database->heroes()->records())
        ZrFuzz::check(hero->factionId && hero->specId, "a hero of a built database has a faction and a speciality");
    return 0;
}
