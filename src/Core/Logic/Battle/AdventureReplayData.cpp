#include "Battle/AdventureReplayData.hpp"

#include "Reflection/CoreJson.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Records/LibraryTerrain.hpp"
#include "PropertyTree.hpp"

#include <string>
#include <utility>

namespace Zarovia::Core {

bool AdventureReplayData::load(const std::filesystem::path& path, const IGameDatabase* database)
{
    std::string buffer;
    if (!Kestrum::readFileIntoBufferNoexcept(path, buffer))
        return false;
    Kestrum::PropertyTree tree;
    if (!Kestrum::readJsonFromBufferNoexcept(buffer, tree))
        return false;

    const CoreJson::Reader reader{.fillDefaults = true, .database = database};

    const Kestrum::PropertyTree& records = std::as_const(tree["bat"])["records"];
    if (records.isList()) {
        for (const Kestrum::PropertyTree& element : records.getList()) {
            bat.records.emplace_back();
            reader.readStruct(element, bat.records.back());
        }
    }

    const Kestrum::PropertyTree& adv = tree["adv"];
    seed                             = static_cast<uint64_t>(adv["seed"].getScalar().toInt());
    const std::string& terrainId     = adv["terrain"].getScalar().toString();
    terrain                          = (database && !terrainId.empty()) ? database->terrains()->find(terrainId) : nullptr;
    reader.readStruct(adv["field"], field);
    reader.readStruct(adv["att"], att);
    reader.readStruct(adv["def"], def);
    return true;
}

bool AdventureReplayData::save(const std::filesystem::path& path) const
{
    const CoreJson::Writer writer{.resetTarget = true, .omitDefaults = true};

    Kestrum::PropertyTree  tree;
    Kestrum::PropertyTree& records = tree["bat"]["records"];
    for (const BattleReplayData::EventRecord& record : bat.records) {
        Kestrum::PropertyTree node;
        writer.writeStruct(record, node);
        records.append(std::move(node));
    }

    Kestrum::PropertyTree& adv = tree["adv"];
    adv["seed"]                = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(static_cast<int64_t>(seed)));
    adv["terrain"]             = Kestrum::PropertyTree(Kestrum::PropertyTreeScalar(terrain ? terrain->id : std::string()));
    writer.writeStruct(field, adv["field"]);
    writer.writeStruct(att, adv["att"]);
    writer.writeStruct(def, adv["def"]);

    std::string text;
    if (!Kestrum::writeJsonToBufferNoexcept(text, tree, false))
        return false;
    return Kestrum::writeFileFromBufferNoexcept(path, text);
}

}
