// The steps whose codecs or engines the library does not have yet. Each fails naming what is
// missing; the pieces are plugged in here.
#include "Converter/MapConverter.hpp"

#include "Converter/MapConverterUtils.hpp"
#include "Legacy/H3MToZRConverter.hpp"
#include "Legacy/ZRToH3MConverter.hpp"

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
void MapConverter::runTemplateGenerator(Core::IRandomGenerator&)
{
    throw notAvailable("The random map generator");
}

}
