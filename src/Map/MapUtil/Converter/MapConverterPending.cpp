// The steps that hand over to the codecs and engines of other parts of the library; those not
// there yet fail naming what is missing.
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"
#include "Legacy/H3MToZRConverter.hpp"
#include "Legacy/LegacyValueConversion.hpp"
#include "Legacy/ZRToH3MConverter.hpp"
#include "Rmg/ZRTemplateProcessor.hpp"
#include "Reflection/EnumNames.hpp"

#include <stdexcept>
#include <string>

namespace Zarovia {

// Legacy map record <-> native map, with the database already stored in m_map.m_database. The
// map is built aside: a conversion that fails leaves an empty map, never a part of one.
void MapConverter::convertH3MRecordToMap()
{
    ZRMap map;
    map.m_database = m_map.m_database;
    m_map          = ZRMap();
    m_h3mMap.checkFeatures(); // a record read from JSON may not fit its format
    try {
        convertH3MToZR(m_h3mMap, map);
    } catch (const LegacyConversion::MissingContent& e) {
        const int kind = databaseKind(m_h3mMap.m_format, m_h3mMap.m_hotaVer.m_ver1);
        throw std::runtime_error(std::string(e.what()) + ". The map needs content that the bundled game database '"
            + databaseName(kind) + "', used for the map format '"
            + std::string(Kestrum::Reflection::enumToName(m_h3mMap.m_format)) + "', does not have");
    }
    m_map = std::move(map);
}

void MapConverter::convertMapToH3MRecord()
{
    convertZRToH3M(m_map, m_h3mMap);
}

// The random map generator fills m_map in place from its template, with m_templateSettings'
// stages, tile filter, heat limit and extra-logs flag, logging to m_logOutput.
void MapConverter::runTemplateGenerator(Core::IRandomGenerator& rng)
{
    ZRTemplateProcessor processor(m_map, &rng, m_logOutput, m_templateSettings.m_stopAfterStage,
        m_templateSettings.m_showDebugStage, m_templateSettings.m_tileFilter, m_templateSettings.m_stopAfterHeat,
        m_templateSettings.m_extraLogging);
    processor.run();
}

}
