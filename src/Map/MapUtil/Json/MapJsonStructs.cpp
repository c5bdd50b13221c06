// Reader and writer instances of the map's nested structs.

#define MAPJSON_GROUP_OBJECTS(...) __VA_ARGS__
#define MAPJSON_GROUP_DOCUMENT(...)
#define MAPJSON_GROUP_VALUES(...)
#include "Json/MapJsonInstantiate.hpp"
