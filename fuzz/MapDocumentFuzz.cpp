// Native map document: any text that reads as a map on the fixture database writes a document
// that reads back and writes the same document again; a failed read leaves the map unchanged.

#include "Model/ZRMap.hpp"

#include "FixtureDatabase.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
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

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Zarovia::Core::IGameDatabase* database = [] {
        Kestrum::Logger::SetLoggerBackend(std::make_unique<SilentBackend>());
        return Zarovia::Testing::fixtureDatabase();
    }();

    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(std::string(reinterpret_cast<const char*>(data), size), tree))
        return 0;

    Zarovia::ZRMap map;
    map.m_database = database;
    map.m_name     = "before";
    try {
        map.fromJson(tree);
    } catch (const std::exception&) {
        if (map.m_name != "before" || map.m_database != database)
            fail("a failed read changed the map");
        return 0;
    }

    Kestrum::PropertyTree first;
    map.toJson(first);
    const std::string firstText = Kestrum::writeJsonToBuffer(first, false);

    Zarovia::ZRMap again;
    again.m_database = database;
    try {
        again.fromJson(Kestrum::readJsonFromBuffer(firstText));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fail("a written document does not read back");
    }
    Kestrum::PropertyTree second;
    again.toJson(second);
    if (Kestrum::writeJsonToBuffer(second, false) != firstText)
        fail("a written document does not write back to itself");
    return 0;
}
