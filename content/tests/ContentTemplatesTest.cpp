// A sample of the shipped random-map templates generates on sod_base, and the maps save as h3m
// and load back with the same objects. The whole sweep over the templates, seeds, sizes and levels
// is scripts/rmg-template-sweep.py.

#include "ShippedTemplate.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

// Objects per list of a saved native map, towns and heroes included.
std::map<std::string, size_t> objectCounts(const std::string& json)
{
    const Kestrum::PropertyTree   doc = Kestrum::readJsonFromBuffer(json);
    std::map<std::string, size_t> counts;
    if (doc.contains("objects"))
        for (const auto& [list, objects] : doc["objects"].getMap())
            counts[list] = objects.getList().size();
    for (const char* list : {"towns", "wanderingHeroes"})
        if (doc.contains(list))
            counts[list] = doc[list].getList().size();
    return counts;
}

}

TEST(ContentTemplates, SampleGeneratesAndLoadsBackFromTheH3m)
{
    const struct {
        const char* key;
        int64_t     side;
        uint64_t    seed;
    } cases[] = {{"2sm4d_3", 144, 1}, {"2sm4d_3", 144, 2}, {"jebus_cross", 144, 1}, {"2sm2h", 72, 1}, {"4mm2h", 72, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.side) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplate(c.key), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed, true)) << run.log.str();
        const auto counts = objectCounts(generated);
        EXPECT_GT(counts.at("towns"), 0u);
        EXPECT_EQ(counts.count("unknownObjects"), 0u);
        ASSERT_TRUE(std::filesystem::is_regular_file(run.h3mPath));

        // The h3m converted back to a native map holds the generated objects.
        MapConverter::Settings back;
        back.m_inputs.m_h3m.m_binary = run.h3mPath;
        back.m_outputs.m_zrMap       = run.dir / "back.json";
        run.converter.setSettings(back);
        ASSERT_NO_THROW(run.converter.run(MapConverter::Task::H3MToZRMap, 0)) << run.log.str();
        EXPECT_EQ(objectCounts(Kestrum::readFileIntoBuffer(run.dir / "back.json")), counts);
    }
}
