// The steps that hand over to the codecs and engines of other parts of the library; those not
// there yet fail naming what is missing.
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"
#include "Legacy/H3MToZRConverter.hpp"
#include "Legacy/ZRToH3MConverter.hpp"
#include "Rmg/ZRTemplateProcessor.hpp"

namespace Zarovia {

// Legacy map record <-> native map, with the database already stored in m_map.m_database.
void MapConverter::convertH3MRecordToMap()
{
    m_h3mMap.checkFeatures(); // a record read from JSON may not fit its format
    convertH3MToZR(m_h3mMap, m_map);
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
