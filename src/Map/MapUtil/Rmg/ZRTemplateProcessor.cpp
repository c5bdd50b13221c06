#include "Rmg/ZRTemplateProcessor.hpp"

#include <stdexcept>

namespace Zarovia {

bool ZRTemplateProcessor::PlayerById::operator()(Core::LibraryPlayerConstPtr, Core::LibraryPlayerConstPtr) const
{
    throw std::logic_error("not built");
}

ZRTemplateProcessor::ZRTemplateProcessor(ZRMap& map, Core::IRandomGenerator*, std::ostream& logOutput, const std::string&, const std::string&, const std::string&, int32_t, bool) : m_map(map), m_logOutput(logOutput)
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::run()
{
    throw std::logic_error("not built");
}

std::string ZRTemplateProcessor::stageToString(Stage)
{
    throw std::logic_error("not built");
}

ZRTemplateProcessor::Stage stringToStage(const std::string&)
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runCurrentStage()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runBorderRoads()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runCellSegmentation()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runRoadsPlacement()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runSegmentationRefinement()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::runHeatMap()
{
    throw std::logic_error("not built");
}

void ZRTemplateProcessor::placeTerrainZones()
{
    throw std::logic_error("not built");
}

bool ZRTemplateProcessor::isFilteredOut(const TileZone&) const
{
    throw std::logic_error("not built");
}

StageContext ZRTemplateProcessor::makeStageContext()
{
    throw std::logic_error("not built");
}

}
