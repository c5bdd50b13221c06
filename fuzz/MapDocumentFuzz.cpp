// Native map document: any text that reads as a map on the fixture database writes a document
// that reads back; after one more pass the document writes back to itself (a resource amount of
// 0 given as bare compact text reads as an entry that its compact text then drops); a failed read
// leaves the map unchanged. A document whose strings are all UTF-8 keeps its texts on its first
// read: every text beyond ASCII that the map writes is one of its strings.

#include "Model/ZRMap.hpp"

#include "DocumentTexts.hpp"
#include "FixtureDatabase.hpp"
#include "JsonUtils.hpp"
#include "FuzzSupport.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Zarovia::Core::IGameDatabase* database = [] {
        ZrFuzz::silenceLogging();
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
            ZrFuzz::check(false, "a failed read changed the map");
        return 0;
    }

    {
        const ZrFuzz::GivenTexts   given(tree);
        Kestrum::PropertyTree      written;
        std::multiset<std::string> texts;
        map.toJson(written);
        ZrFuzz::collectNonAscii(written, texts);
        for (const std::string& text : texts)
            given.checkKept(text);
    }

    auto pass = [](const Zarovia::ZRMap& source) {
        Kestrum::PropertyTree written;
        source.toJson(written);
        const std::string text = Kestrum::writeJsonToBuffer(written, false);
        Zarovia::ZRMap    next;
        next.m_database = source.m_database;
        try {
            next.fromJson(Kestrum::readJsonFromBuffer(text));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ZrFuzz::check(false, "a written document does not read back");
        }
        return std::make_pair(text, std::move(next));
    };
    auto [firstText, second] = pass(map);
    auto [secondText, third] = pass(second);
    auto [thirdText, fourth] = pass(third);
    (void)firstText;
    (void)fourth;
    if (thirdText != secondText)
        ZrFuzz::check(false, "a written document does not write back to itself");
    return 0;
}
