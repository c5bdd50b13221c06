// Game database build: any database tree either builds a database, whose every kind lists each of
// its records once, or is refused with an error; nothing else leaves the build.

#include "Database/GameDatabase.hpp"
#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryUnit.hpp"

#include "JsonUtils.hpp"
#include "Logger.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>

namespace {

class SilentBackend : public Kestrum::ILoggerBackend {
public:
    bool IsLogLevelEnabled(int) const override { return false; }
    void FlushMessage(const std::string&, int) const override { }
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

template<class T>
void checkList(const Zarovia::Core::IGameDatabase::ContainerInterface<T>& container)
{
    std::set<const T*> seen;
    for (const T* record : container.records()) {
        if (!record || !seen.insert(record).second)
            fail("a kind lists a record twice or a null record");
        if (container.find(record->id) == nullptr)
            fail("a listed record is not found by its id");
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        Kestrum::Logger::SetLoggerBackend(std::make_unique<SilentBackend>());
        return true;
    }();
    (void)silenced;

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;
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
    for (const Zarovia::Core::LibraryUnit* unit : database->units()->records())
        if (!unit->factionId || !unit->baseUpgrade)
            fail("a unit of a built database has no faction or base unit");
    for (const Zarovia::Core::LibraryHero* hero : database->heroes()->records())
        if (!hero->factionId || !hero->specId)
            fail("a hero of a built database has no faction or speciality");
    return 0;
}
