#pragma once

// For the map codec's instantiating files: the engine (Json/MapJsonEngine.hpp) and the field tables
// of the map's structs.

#include "Json/MapJsonEngine.hpp"

#include "Json/MapDocumentFields.hpp"
#include "Json/MapJsonFields.hpp"
