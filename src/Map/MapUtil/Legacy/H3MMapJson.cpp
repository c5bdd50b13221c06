/*
 * Converts a map to JSON and back, as a property tree or directly as text, and finds the JSON key
 * that belongs to a text in the map. Plain members go through reflection, but the objects are
 * handled one by one, because the class of a body follows from the object's def. The tree and the
 * text are built by separate code, so a key added to objectEntry must be added to writeJsonText
 * too. fromJson reads the defs before the objects and decodes the texts last, when all of them are
 * in place.
 */
#include "Legacy/H3MMapReflection.hpp"
#include "Legacy/TextReading.hpp"

#include "Model/ZRMap.hpp"

#include "Json/MapJsonEngine.hpp"

#include "JsonTextWriter.hpp"

#include <stdexcept>
#include <string>
#include <vector>

namespace Zarovia {

namespace {

using Kestrum::PropertyTree;

// The writer leaves out members that have their default value, so the reader has to fill them in;
// the two settings belong together.
constexpr Kestrum::Reflection::PropertyTreeWriter s_mapWriter{.resetTarget = true, .omitDefaults = true};
constexpr Kestrum::Reflection::PropertyTreeReader s_mapReader{.fillDefaults = true};

// The "objects" element of one placed object.
PropertyTree objectEntry(const H3MObject& object)
{
    PropertyTree entry;
    entry.convertToMap();
    s_mapWriter.writeStruct(object.m_pos, entry["pos"]);
    entry["defnum"] = PropertyTree(Kestrum::PropertyTreeScalar(static_cast<int64_t>(object.m_defnum)));
    if (!object.m_impl)
        throw std::runtime_error("Empty object impl on write!");
    object.m_impl->toJson(entry["impl"]);
    return entry;
}

}

void H3MMap::toJson(PropertyTree& data) const
{
    data = PropertyTree();
    s_mapWriter.writeStruct(*this, data);

    PropertyTree& objects = data["objects"];
    objects.convertToList();
    Kestrum::PropertyTreeList& list = objects.getList();
    list.reserve(m_objects.size());
    for (const H3MObject& object : m_objects)
        list.push_back(objectEntry(object));
}

std::string H3MMap::toJsonText() const
{
    Kestrum::JsonTextWriter out;
    writeJsonText(out);
    return out.take();
}

void H3MMap::writeJsonText(Kestrum::JsonTextWriter& out) const
{
    // The lambda captures nothing and gets the map through the context pointer, so the cast inside
    // must match the "this" passed at the end of this method.
    auto writeObjects = [](const void* context, Kestrum::JsonTextWriter& out) {
        out.putChar('[');
        bool first = true;
        // The keys of objectEntry's node in their order.
        for (const H3MObject& object : static_cast<const H3MMap*>(context)->m_objects) {
            if (!first)
                out.putChar(',');
            first = false;
            // By now out has already been given the start of the JSON, so after this exception its
            // content is only a fragment.
            if (!object.m_impl)
                throw std::runtime_error("Empty object impl on write!");
            out.putChar('{');
            // defnum, impl, pos is alphabetical order, not the order in which objectEntry assigns
            // them.
            out.putPlainKey("defnum");
            out.writeInt(object.m_defnum);
            out.putChar(',');
            out.putPlainKey("impl");
            object.m_impl->toJsonText(out);
            out.putChar(',');
            out.putPlainKey("pos");
            Kestrum::Reflection::writeStructText(s_mapWriter, object.m_pos, out);
            out.putChar('}');
        }
        out.putChar(']');
    };
    Kestrum::Reflection::writeStructText(s_mapWriter, *this, out, {"objects", writeObjects, this});
}

// The old content is dropped before anything is read, so an exception leaves a partly filled map
// and not the former one.
void H3MMap::fromJson(const PropertyTree& data)
{
    *this = H3MMap();
    s_mapReader.readStruct(data, *this);
    // The feature set has to fit the format and hotaVer.ver1 that were just read; checkFeatures
    // rejects a map where it does not.
    updateFeatures();

    const Kestrum::PropertyTreeList& list = data["objects"].getList();
    m_objects.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const PropertyTree& entry = list[i];
        H3MObject           object;
        s_mapReader.readStruct(entry["pos"], object.m_pos);
        // The whole value counts: an index beyond 32 bits names no def.
        const int64_t defnum = entry["defnum"].getScalar().toInt();
        // The test is made before the cast to 32 bits, which would turn 4294967296 into a
        // valid-looking 0.
        if (defnum < 0 || static_cast<uint64_t>(defnum) >= m_objectDefs.size())
            throw std::out_of_range("Key 'objects[" + std::to_string(i) + "].defnum': def " + std::to_string(defnum) + " of "
                + std::to_string(m_objectDefs.size()));
        object.m_defnum         = static_cast<uint32_t>(defnum);
        const H3MObjectDef& def = m_objectDefs[object.m_defnum];
        // The body must exist before its JSON can be read, and only the def tells its class.
        object.m_impl           = createMapObject(static_cast<int>(def.m_id), static_cast<int>(def.m_subid));
        object.m_impl->fromJson(entry["impl"]);
        m_objects.push_back(std::move(object));
    }
    // texts() returns pointers into this map, so it is called after the last object has been
    // added.
    m_codePage = decodeRawJsonTexts(texts(), recordedCodePage(data)).codePage;
}

std::string H3MMap::textKey(const LegacyText* text) const
{
    std::string key;
    // The map's own members are searched first, then the objects in order; a text found in neither
    // gets the plain key "text".
    if (Kestrum::Reflection::findMemberKey<LegacyText>(*this, text, key))
        return key;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        if (std::string objectKey = objectTextKey(m_objects[i], i, text); !objectKey.empty())
            return objectKey;
    }
    return "text";
}

std::string objectTextKey(const H3MObject& object, size_t index, const LegacyText* text)
{
    std::string inside;
    // An empty result means that the text is not in this object. If the inner key is "name" and
    // the index 4, the result is "objects[4].impl.name"; an empty inner key gives
    // "objects[4].impl".
    if (!object.m_impl || !object.m_impl->findTextKey(text, inside))
        return {};
    return "objects[" + std::to_string(index) + "].impl" + (inside.empty() ? "" : "." + inside);
}

// The pointers belong to the map and are valid only until one of its lists is resized or an object
// is removed.
std::vector<LegacyText*> H3MMap::texts()
{
    std::vector<LegacyText*> found;
    auto                     add = [&found](LegacyText& text) { found.push_back(&text); };
    Kestrum::Reflection::forEachMember<LegacyText>(*this, add);
    for (H3MObject& object : m_objects) {
        if (object.m_impl)
            object.m_impl->collectTexts(found);
    }
    return found;
}

}
