/*
 * Stores a battle's starting point and its commands as one JSON document and reads them back. The
 * text passes through a property tree with two branches: "bat" holds the list of command records,
 * "adv" the seed, the terrain id, the field and both armies. Loading walks the tree with small
 * helpers that are handed the path of the member they look at, so a structural error can name the
 * place. The keys used in save and load must match, as they are spelled out in both.
 */
#include "Battle/AdventureReplayData.hpp"

#include "Reflection/CoreJson.hpp"
#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "Records/LibraryTerrain.hpp"
#include "PropertyTree.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace Zarovia::Core {

namespace {

using Kestrum::PropertyTree;

// What a node is, as an error names it.
std::string kindOf(const PropertyTree& node)
{
    if (node.isMap())
        return "an object";
    if (node.isList())
        return "a list";
    if (node.isNull())
        return "null";
    const Kestrum::PropertyTreeScalar& scalar = node.getScalar();
    if (scalar.isBool())
        return "true or false";
    if (scalar.isString())
        return "a text";
    return scalar.isNull() ? "null" : "a number";
}

// Never returns, so a caller needs no else branch: memberOf dereferences its iterator right after
// the check.
[[noreturn]] void failAt(const std::string& where, const std::string& what)
{
    throw std::runtime_error("The member \"" + where + "\" " + what);
}

// The member of an object, which must be there.
const PropertyTree& memberOf(const PropertyTree& object, const std::string& where, const std::string& key)
{
    // An empty path stands for the top level: "bat" stays "bat", while "seed" under "adv" becomes
    // "adv.seed".
    const std::string path = where.empty() ? key : where + "." + key;
    const auto&       map  = object.getMap();
    const auto        it   = map.find(key);
    if (it == map.end())
        failAt(path, "is missing");
    return it->second;
}

const PropertyTree& objectOf(const PropertyTree& object, const std::string& where, const std::string& key)
{
    const PropertyTree& node = memberOf(object, where, key);
    if (!node.isMap())
        failAt(where.empty() ? key : where + "." + key, "is " + kindOf(node) + ", not an object");
    return node;
}

const Kestrum::PropertyTreeScalar& scalarOf(const PropertyTree& object, const std::string& where, const std::string& key)
{
    const PropertyTree& node = memberOf(object, where, key);
    if (!node.isScalar())
        failAt(where + "." + key, "is " + kindOf(node) + ", not a value");
    return node.getScalar();
}

// A struct read by the member readers; their error is named by the member.
template<class T>
void readAt(const CoreJson::Reader& reader, const PropertyTree& node, T& value, const std::string& where)
{
    if (!node.isMap())
        failAt(where, "is " + kindOf(node) + ", not an object");
    try {
        reader.readStruct(node, value);
    } catch (const std::exception& error) {
        // Puts the outer path in front of the reader's message, so an error in the third record is
        // reported under "bat.records[2]".
        failAt(where, std::string("could not be read: ") + error.what());
    }
}

}

bool AdventureReplayData::load(const std::filesystem::path& path, const IGameDatabase* database, std::string* error)
{
    std::string buffer;
    if (!Kestrum::readFileIntoBufferNoexcept(path, buffer)) {
        if (error)
            *error = "The file cannot be read.";
        return false;
    }
    PropertyTree tree;
    std::string  syntax;
    if (!Kestrum::readJsonFromBufferNoexcept(buffer, tree, &syntax)) {
        if (error)
            *error = "It is no JSON text: " + syntax;
        return false;
    }
    if (!tree.isMap())
        throw std::runtime_error("The top level is " + kindOf(tree) + ", not an object");

    // Counterpart of omitDefaults in save: a member left out of the file is filled with its
    // default here.
    const CoreJson::Reader reader{.fillDefaults = true, .database = database};

    const PropertyTree& records = memberOf(objectOf(tree, "", "bat"), "bat", "records");
    // Records that are no list hold no commands (a replay without any stores null).
    if (records.isList()) {
        const Kestrum::PropertyTreeList& list = records.getList();
        for (size_t i = 0; i < list.size(); ++i) {
            // The record is added before it is read, so one that fails partway stays as the last
            // entry of the list.
            bat.records.emplace_back();
            readAt(reader, list[i], bat.records.back(), "bat.records[" + std::to_string(i) + "]");
        }
    }

    const PropertyTree& adv      = objectOf(tree, "", "adv");
    seed                         = static_cast<uint64_t>(scalarOf(adv, "adv", "seed").toInt());
    const std::string& terrainId = scalarOf(adv, "adv", "terrain").toString();
    // An empty id is what save writes for a battle without terrain. That, or a null database,
    // gives a null terrain and raises no error.
    terrain                      = (database && !terrainId.empty()) ? database->terrains()->find(terrainId) : nullptr;
    readAt(reader, memberOf(adv, "adv", "field"), field, "adv.field");
    readAt(reader, memberOf(adv, "adv", "att"), att, "adv.att");
    readAt(reader, memberOf(adv, "adv", "def"), def, "adv.def");
    return true;
}

bool AdventureReplayData::save(const std::filesystem::path& path) const
{
    const CoreJson::Writer writer{.resetTarget = true, .omitDefaults = true};

    PropertyTree  tree;
    PropertyTree& records = tree["bat"]["records"];
    for (const BattleReplayData::EventRecord& record : bat.records) {
        PropertyTree node;
        writer.writeStruct(record, node);
        records.append(std::move(node));
    }

    PropertyTree& adv = tree["adv"];
    // The seed is stored as a signed number and load casts it back, so the upper half of the range
    // survives: 2^64 - 1 is written as -1.
    adv["seed"]       = PropertyTree(Kestrum::PropertyTreeScalar(static_cast<int64_t>(seed)));
    adv["terrain"]    = PropertyTree(Kestrum::PropertyTreeScalar(terrain ? terrain->id : std::string()));
    writer.writeStruct(field, adv["field"]);
    writer.writeStruct(att, adv["att"]);
    writer.writeStruct(def, adv["def"]);

    std::string text;
    // The whole text is built before the path is touched, so a failure here leaves an earlier file
    // as it was.
    if (!Kestrum::writeJsonToBufferNoexcept(text, tree, false))
        return false;
    return Kestrum::writeFileFromBufferNoexcept(path, text);
}

}
