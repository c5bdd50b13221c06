#pragma once

#include "Database/GameDatabaseView.hpp"
#include "ZRCoreLogicExport.hpp"

#include <memory>

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia::Core {

// The read-only, fully linked set of game records built from one merged database tree: a map
// from table key ("units", "gameRules", ...) to a map from record id to the record's data.
// Construction builds the whole database or throws; afterwards nothing changes.
class ZRCORELOGIC_EXPORT GameDatabase : public GameDatabaseView {
public:
    explicit GameDatabase(const Kestrum::PropertyTree& root);
    ~GameDatabase() override;

    GameDatabase(const GameDatabase&)            = delete;
    GameDatabase& operator=(const GameDatabase&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
