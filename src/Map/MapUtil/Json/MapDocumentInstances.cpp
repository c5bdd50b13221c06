// Reader and writer instances of the map document and of the structs only it holds.

#define MAPJSON_GROUP_OBJECTS(...)
#define MAPJSON_GROUP_DOCUMENT(...) __VA_ARGS__
#define MAPJSON_GROUP_VALUES(...)
#include "Json/MapJsonInstantiate.hpp"
