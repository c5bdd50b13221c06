// Container, link, enum and scalar instances of the map JSON codec.

#define MAPJSON_GROUP_OBJECTS(...)
#define MAPJSON_GROUP_DOCUMENT(...)
#define MAPJSON_GROUP_VALUES(...) __VA_ARGS__
#include "Json/MapJsonInstantiate.hpp"
