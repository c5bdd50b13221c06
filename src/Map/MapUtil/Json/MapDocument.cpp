// The native map document: ZRMap::fromJson and ZRMap::toJson.

#include "Json/MapJson.hpp"
#include "Json/RngTemplateJson.hpp"
#include "Model/ZRMap.hpp"

#include "Json/MapJsonImpl.hpp"
#include "Legacy/TextReading.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryBuilding.hpp"
#include "Records/LibraryDwelling.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryMapBank.hpp"
#include "Records/LibraryMapObstacle.hpp"
#include "Records/LibraryMapVisitable.hpp"
#include "Records/LibraryObjectDef.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"
#include "Records/LibraryUnit.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// GCC reports the unwinding path of a fresh element's value-initialisation as a read of its
// unset members; no such read happens.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;
using Kestrum::PropertyTreeMap;
using Kestrum::Reflection::Described;
using Kestrum::Reflection::Field;
using Kestrum::Reflection::MetaInfo;
using Kestrum::Reflection::PropertyTreeReader;
namespace Detail = Kestrum::Reflection::Detail;

// A list whose elements are read member by member from plain JSON objects.
template<class M>
struct StructList : std::false_type { };
template<class E>
requires(Described<E> && !Detail::HasTransformRead<E> && !Detail::HasValueCodec<E>) struct StructList<std::vector<E>>
    : std::true_type {
    using Element = E;
};

// The document is read by the engine's member readers; this layer only adds where a failure
// happened ("objects.monsters[3].count: ..."), descending into the objects container and into
// every list of structs.
template<class T>
void readMembers(const PropertyTreeReader& engine, const PropertyTreeMap& source, T& value, const std::string& path);

[[noreturn]] void failAt(const std::string& where, const std::exception& error)
{
    throw std::runtime_error(where + ": " + error.what());
}

// A failing element is not kept; the elements before it stay.
template<class E>
void readElements(const PropertyTreeReader& engine, const PropertyTree& node, std::vector<E>& list, const std::string& path)
{
    if (!node.isList())
        return;
    const Kestrum::PropertyTreeList& children = node.getList();
    list.clear();
    list.reserve(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const std::string where = path + "[" + std::to_string(i) + "]";
        E                 element{};
        if (!children[i].isMap())
            failAt(where, std::runtime_error("Invalid variant access, map expected"));
        readMembers(engine, children[i].getMap(), element, where);
        list.push_back(std::move(element));
    }
}

template<class T, class M>
[[gnu::noinline]] void readMember(
    const PropertyTreeReader& engine, const Field<T, M>& field, const PropertyTreeMap& source, T& value, const std::string& path)
{
    const std::string where = path.empty() ? std::string(field.key) : path + "." + std::string(field.key);
    const auto        it    = source.find(field.key);
    if (it != source.end() && !field.read) {
        if constexpr (StructList<M>::value) {
            readElements(engine, it->second, value.*field.member, where);
            return;
        } else if constexpr (std::is_same_v<M, ZRMap::Objects>) {
            if (!it->second.isMap())
                failAt(where, std::runtime_error("Invalid variant access, map expected"));
            readMembers(engine, it->second.getMap(), value.*field.member, where);
            return;
        }
    }
    try {
        engine.readField(field, source, value);
        // The sizes decide the tile allocation; they are refused before anything else is read.
        if constexpr (std::is_same_v<M, ZRTileMap>)
            (value.*field.member).checkSize();
    } catch (const std::exception& error) {
        failAt(where, error);
    }
}

template<class T>
void readMembers(const PropertyTreeReader& engine, const PropertyTreeMap& source, T& value, const std::string& path)
{
    std::apply(
        [&](const auto&... field) { (readMember(engine, field, source, value, path), ...); }, Kestrum::Reflection::fieldTable<T>);
}

// The strings of a document beyond ASCII: the legacy texts that an earlier version wrote with their
// raw bytes are among them.
void gatherTexts(Kestrum::PropertyTree& node, std::vector<std::string*>& texts)
{
    if (node.isScalar()) {
        auto* text = std::get_if<std::string>(static_cast<Kestrum::PropertyTreeScalar::Base*>(&node.getScalar()));
        if (text && !isAsciiText(*text))
            texts.push_back(text);
    } else if (node.isList()) {
        for (Kestrum::PropertyTree& child : node.getList())
            gatherTexts(child, texts);
    } else if (node.isMap()) {
        for (auto& entry : node.getMap())
            gatherTexts(entry.second, texts);
    }
}

}

void ZRMap::fromJson(Kestrum::PropertyTree data)
{
    // Read into a fresh map, so that a failed read leaves this one as it was.
    ZRMap fresh;
    fresh.m_database = m_database;

    // A document of UTF-8 texts keeps them; texts an earlier version left raw are decoded as an old h3m
    // document's are. The code page, recorded or found, is the one the map records from now on.
    std::vector<std::string*> texts;
    gatherTexts(data, texts);
    const CodePage codePage = decodeRawJsonTexts(texts, recordedCodePage(data)).codePage;

    const MapJson::Reader  reader{.fillMissing = true, .database = m_database};
    const PropertyTreeMap& document = data.getMap();
    readMembers(reader.engine(), document, fresh, std::string());

    fresh.m_legacyCodePage = std::string(codePageName(codePage));

    fresh.m_tileMap.updateSize();
    fresh.m_packedTileMap.unpackToMap(fresh.m_tileMap);

    if (data.contains("template")) {
        PropertyTree& templateNode = data["template"];
        MapJson::resolveZoneInheritance(templateNode);
        MapJson::readRngTemplate(reader, templateNode, fresh.m_rngTemplate);
    }
    *this = std::move(fresh);
}

void ZRMap::toJson(Kestrum::PropertyTree& data) const
{
    const MapJson::Writer writer{.resetNode = true, .omitDefaults = true};
    data = Kestrum::PropertyTree();
    MapJson::writeStruct(writer, *this, data);
}

std::string ZRMap::textKey(std::string_view text) const
{
    std::string key;
    Kestrum::Reflection::findMemberKeyIf<std::string>(
        *this, [text](const std::string& member) { return member == text; }, key);
    return key;
}

}
