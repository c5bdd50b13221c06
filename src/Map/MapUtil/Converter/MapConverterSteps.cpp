/*
 * Moves one conversion between the property tree in m_buffer, the legacy records and the native
 * map. The steps pass nothing to each other directly: each reads and fills members of the
 * converter, so the step that produces its input has to run first. Reading, converting or
 * generating a native map starts by choosing m_map.m_database from the format and ver1, because
 * the work after it relies on that database.
 */
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"

#include "Reflection/EnumNames.hpp"

#include "FileIOUtils.hpp"
#include "IRandomGeneratorFactory.hpp"
#include "JsonUtils.hpp"

#include <ostream>
#include <utility>

namespace Zarovia {

void MapConverter::propertySerializeH3M()
{
    m_h3mMap.toJson(m_buffer.m_tree);
}

void MapConverter::propertyDeserializeH3M()
{
    m_h3mMap.fromJson(m_buffer.m_tree);
}

void MapConverter::propertySerializeH3SVG()
{
    m_h3svgSave.toJson(m_buffer.m_tree);
}

void MapConverter::propertyDeserializeH3SVG()
{
    m_h3svgSave.fromJson(m_buffer.m_tree);
}

void MapConverter::propertySerializeZR()
{
    // The document stores tiles only in packed form, so without this call toJson would write
    // whatever m_packedTileMap held before.
    m_map.m_packedTileMap.packFromMap(m_map.m_tileMap);
    m_map.toJson(m_buffer.m_tree);
}

// The database follows from "format" and "config"."hotaVersion"."ver1" by the same rule as for
// a loaded map, so the document and the map read from it never disagree.
void MapConverter::propertyDeserializeZR()
{
    const auto& tree = m_buffer.m_tree;
    if (!tree.contains("format"))
        throw std::runtime_error("The map document " + pathToUtf8(m_buffer.m_path) + " has no \"format\"");

    MapFormat   format     = MapFormat::Invalid;
    const auto& formatNode = tree["format"];
    if (formatNode.isScalar() && formatNode.getScalar().isString())
        format = Kestrum::Reflection::enumFromName<MapFormat>(formatNode.getScalar().toString());

    // Stays 0 when a level of the path is absent or ver1 is not a scalar.
    int64_t ver1 = 0;
    if (tree.contains("config") && tree["config"].contains("hotaVersion") && tree["config"]["hotaVersion"].contains("ver1")) {
        const auto& node = tree["config"]["hotaVersion"]["ver1"];
        if (node.isScalar())
            ver1 = node.getScalar().toInt();
    }

    // Has to precede fromJson, which hands this database to the fresh map and to the reader that
    // resolves links.
    m_map.m_database = selectDatabase(format, ver1);
    // The map takes the document's nodes; the buffer is left empty.
    m_map.fromJson(std::exchange(m_buffer.m_tree, Kestrum::PropertyTree()));
}

void MapConverter::convertH3MtoZR()
{
    // convertH3MRecordToMap carries this pointer over when it resets m_map, so it must be set
    // first.
    m_map.m_database = selectDatabase(m_h3mMap.m_format, m_h3mMap.m_hotaVer.m_ver1);
    convertH3MRecordToMap();
}

void MapConverter::convertZRtoH3M()
{
    m_map.m_database = selectDatabase(m_map.m_format, m_map.m_config.m_hotaVersion.m_ver1);
    convertMapToH3MRecord();
}

void MapConverter::convertZRTPLtoZR()
{
    if (!m_rngFactory)
        throw std::runtime_error("No random generator factory is given for the template run");
    const auto rng = m_rngFactory->create();
    if (!rng)
        throw std::runtime_error("The random generator factory made no generator");

    // A seed of 0 in the settings means none was given, and the map keeps its own.
    if (m_templateSettings.m_seed != 0)
        m_map.m_seed = m_templateSettings.m_seed;
    m_map.m_database = selectDatabase(m_map.m_format, m_map.m_config.m_hotaVersion.m_ver1);

    const auto& userSettingsPath = m_templateSettings.m_userSettingsPath;
    if (!userSettingsPath.empty()) {
        m_logOutput << m_indent << "Read: " << pathToUtf8(userSettingsPath) << "\n";
        const std::string     text = Kestrum::readFileIntoBuffer(userSettingsPath);
        Kestrum::PropertyTree settings;
        try {
            settings = Kestrum::readJsonFromBuffer(text);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + ": " + pathToUtf8(userSettingsPath));
        }
        m_map.applyRngUserSettings(settings);
    }
    m_map.rescaleToUserSize();
    // Seeding comes last, so the generator gets the m_seed the map holds after the settings and
    // the rescale.
    rng->setSeed(m_map.m_seed);
    runTemplateGenerator(*rng);
}

}
