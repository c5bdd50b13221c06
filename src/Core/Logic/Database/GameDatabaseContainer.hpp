#pragma once

#include "Database/IGameDatabaseContainer.hpp"
#include "ZRCoreLogicExport.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestrum {
class PropertyTree;
}

namespace Zarovia::Core {

class IResourceLibrary;

// Finds database index and segment files through the resource library, merges them into
// database trees and builds one game database per id list. Each file is read at most once;
// a file that failed stays failed for the container's life.
class ZRCORELOGIC_EXPORT GameDatabaseContainer : public IGameDatabaseContainer {
public:
    // Turns a merged database tree into a database, or throws.
    using Builder = std::function<std::unique_ptr<const IGameDatabase>(const Kestrum::PropertyTree& tree)>;

    struct CompactColumn {
        std::string                m_name;
        std::vector<CompactColumn> m_subColumns; // empty for a leaf
    };

    // The library is not owned and must outlive the container; it must not be null.
    explicit GameDatabaseContainer(const IResourceLibrary* resourceLibrary);
    GameDatabaseContainer(const IResourceLibrary* resourceLibrary, Builder builder);
    ~GameDatabaseContainer() override;

    GameDatabaseContainer(const GameDatabaseContainer&)            = delete;
    GameDatabaseContainer& operator=(const GameDatabaseContainer&) = delete;

    using IGameDatabaseContainer::getDatabase;
    const IGameDatabase* getDatabase(const std::vector<std::string>& dbIds) const override;
    const IGameDatabase* getDatabase(const std::vector<std::string>& dbIds, const Kestrum::PropertyTree& extra) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
