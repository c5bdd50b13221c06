#pragma once

#include "ZRCoreLogicExport.hpp"

#include <string>
#include <vector>

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia::Core {

class IGameDatabase;

// Builds and caches the game databases of lists of database ids. Later ids override earlier ones.
// The databases handed out are owned by the container and live as long as it.
class ZRCORELOGIC_EXPORT IGameDatabaseContainer {
public:
    virtual ~IGameDatabaseContainer();

    // 1: {"sod_base"}, 2: {"hota_base"}, 3: {"hota_factory"}; any other kind gives null.
    virtual const IGameDatabase* getDatabase(int legacyKind) const;
    // Null on failure; the failure is logged.
    virtual const IGameDatabase* getDatabase(const std::vector<std::string>& dbIds) const = 0;
    // Built anew on every call, with the extra tree merged over the databases last.
    virtual const IGameDatabase* getDatabase(const std::vector<std::string>& dbIds, const Kestrum::PropertyTree& extra) const = 0;
};

}
