/*
 * Turns a list of index ids into a built game database. A request loads its indexes, each index
 * applies its segments' blocks to one tree, and the index trees are merged in id order and handed
 * to the builder. Segments, indexes and plain id lists are cached with their failures, because an
 * entry is created before its work starts and marked loaded only at the end. Databases built with
 * an extra tree are kept alive but not looked up again. The const getDatabase methods change these
 * caches without a lock, so calls must not overlap.
 */
#include "Database/GameDatabaseContainer.hpp"

#include "Database/GameDatabase.hpp"

#include "FileIOUtils.hpp"
#include "IResourceLibrary.hpp"
#include "JsonUtils.hpp"
#include "Logger.hpp"
#include "PropertyTree.hpp"

#include <list>
#include <map>
#include <stdexcept>

namespace Zarovia::Core {

using Kestrum::PropertyTree;

IGameDatabaseContainer::~IGameDatabaseContainer() = default;

// Maps a number to a one-element id list and uses the list overload, so kind 1 is the same request
// as {"sod_base"}. An unlisted number gives null without a log entry.
const IGameDatabase* IGameDatabaseContainer::getDatabase(int legacyKind) const
{
    switch (legacyKind) {
        case 1: return getDatabase(std::vector<std::string>{"sod_base"});
        case 2: return getDatabase(std::vector<std::string>{"hota_base"});
        case 3: return getDatabase(std::vector<std::string>{"hota_factory"});
        default: return nullptr;
    }
}

namespace {

using CompactColumn = GameDatabaseContainer::CompactColumn;

// An index's merged tree. After a failure it may still hold the segments applied before the error,
// so the tree counts only when m_loaded is set.
struct LoadedTree {
    bool         m_loaded = false; // set only when loading finished without failure
    PropertyTree m_tree;
};

// A segment's text and its tree. The first index takes the tree's nodes; a later index reads the
// text again. The emptied tree stays: freed at once, its many small blocks would leave holes all
// through the heap, which later small blocks would fill far apart from each other.
struct LoadedSegment {
    bool         m_loaded = false; // set only when loading finished without failure
    bool         m_parsed = false; // m_tree holds the text's tree
    std::string  m_text;
    PropertyTree m_tree;

    PropertyTree& take()
    {
        if (!m_parsed)
            m_tree = Kestrum::readJsonFromBuffer(m_text);
        m_parsed = false;
        return m_tree;
    }
};

// An entry whose m_loaded is false stands for a request that failed; asking again gives null
// without another attempt.
struct CachedDatabase {
    bool                                 m_loaded = false;
    std::shared_ptr<const IGameDatabase> m_database;
};

// Reads a column list recursively. A scalar is a leaf and a map is a column with sub-columns:
// ["name", {"cost": ["gold", "wood"]}] gives the leaf "name" and the column "cost" with two leaves
// below it.
std::vector<CompactColumn> readColumns(const PropertyTree& list)
{
    std::vector<CompactColumn> columns;
    for (const PropertyTree& element : list.getList()) {
        CompactColumn column;
        if (element.isMap()) {
            const auto& map = element.getMap();
            if (map.empty())
                throw std::runtime_error("Compact column without a name");
            // Only the first entry of the map is read, so each nested column needs a map of its
            // own.
            column.m_name       = map.begin()->first;
            column.m_subColumns = readColumns(map.begin()->second);
        } else {
            const auto& scalar = element.getScalar(); // null and list fail here
            if (scalar.isString())
                column.m_name = scalar.toString();
        }
        // A scalar that is not a string still adds a column, with an empty name, because values
        // are matched to columns by position.
        columns.push_back(std::move(column));
    }
    return columns;
}

// Writes one value into the record. A leaf replaces the target; a column with sub-columns spreads
// a list over the target's members.
void applyColumn(PropertyTree& target, const CompactColumn& column, PropertyTree&& value)
{
    if (column.m_subColumns.empty()) {
        target = std::move(value);
        return;
    }
    auto&        values = value.getList();
    // The shorter list decides: sub-columns gold, wood, ore with the values [5, 2] set gold to 5
    // and wood to 2 and leave ore as it was.
    const size_t count  = std::min(column.m_subColumns.size(), values.size());
    for (size_t i = 0; i < count; ++i) {
        const CompactColumn& sub = column.m_subColumns[i];
        applyColumn(target[sub.m_name], sub, std::move(values[i]));
    }
}

// Applies a segment's blocks to a database tree, taking the segment's nodes (its emptied maps and
// lists stay); gives the number of records handled.
size_t parseSegment(PropertyTree& database, PropertyTree& segment)
{
    size_t count = 0;
    for (PropertyTree& block : segment.getList()) {
        // Looked up without adding keys: a missing one fails as in a read-only tree.
        const PropertyTree& constBlock  = block;
        const auto&         scopeScalar = constBlock["scope"].getScalar();
        // A scope that is a scalar but not a string falls back to the table with the empty key.
        const std::string   scope       = scopeScalar.isString() ? scopeScalar.toString() : std::string();
        // Blocks with the same scope work on the same table, also across the segments of an index,
        // so a later block changes what an earlier one left.
        PropertyTree&       table       = database[scope];

        // A block with compactCols is handled here even though it also has records, so this test
        // has to come before the plain form.
        if (block.contains("compactCols")) {
            const std::vector<CompactColumn> columns = readColumns(constBlock["compactCols"]);
            for (auto& [id, record] : block.getMap().at("records").getMap()) {
                PropertyTree& target = table[id];
                if (columns.empty()) {
                    // Without columns the record replaces the earlier one whole; it is not merged
                    // into it.
                    target = std::move(record);
                } else {
                    // Only members named by a column that has a value are written. With the
                    // columns name and level, the record ["x"] sets name and keeps a level from an
                    // earlier block.
                    auto&        values = record.getList();
                    const size_t n      = std::min(columns.size(), values.size());
                    for (size_t i = 0; i < n; ++i)
                        applyColumn(target[columns[i].m_name], columns[i], std::move(values[i]));
                }
                ++count;
            }
        } else if (block.contains("records")) {
            for (auto& [id, record] : block.getMap().at("records").getMap()) {
                // A plain record is a patch: its members overlay the existing record, and a null
                // member removes the key.
                PropertyTree::mergePatch(table[id], std::move(record));
                ++count;
            }
        }
    }
    return count;
}

// Whether a map at any depth of maps has a null member, which merging drops.
bool hasNullMember(const PropertyTree& tree)
{
    // Only maps are followed. A null inside a list does not count, because a merge replaces a list
    // as a whole and keeps its elements.
    const auto* map = tree.isMap() ? &tree.getMap() : nullptr;
    if (!map)
        return false;
    for (const auto& [key, child] : *map)
        if (child.isNull() || hasNullMember(child))
            return true;
    return false;
}

std::string joinIds(const std::vector<std::string>& ids)
{
    std::string result;
    for (const auto& id : ids)
        result += id + " ";
    return result;
}

}

struct GameDatabaseContainer::Impl {
    const IResourceLibrary*                            m_resourceLibrary = nullptr;
    Builder                                            m_builder;
    std::map<std::string, LoadedSegment>               m_segments;
    std::map<std::string, LoadedTree>                  m_indexes;
    std::map<std::vector<std::string>, CachedDatabase> m_databases;
    // Owns the databases built with an extra tree, so the raw pointers handed out stay valid for
    // the container's life. Each successful request adds an entry and none is removed.
    std::list<std::shared_ptr<const IGameDatabase>>    m_extraDatabases;

    bool loadSegment(const std::string& id, bool optional)
    {
        if (auto it = m_segments.find(id); it != m_segments.end())
            return it->second.m_loaded;
        // Creating the entry before the file is looked up records a failure on every early return;
        // the next request finds it and does not touch the file again.
        LoadedSegment&              entry = m_segments[id];
        const std::filesystem::path path  = m_resourceLibrary->get(ResourceType::DatabaseSegment, id);
        if (path.empty()) {
            if (!optional)
                Kestrum::Logger(Kestrum::LogLevel::Error) << "Non-existent DB index id '" << id << "': ";
            return false;
        }
        try {
            std::string text = Kestrum::readFileIntoBuffer(path);
            // The text is parsed before it is moved into the entry, and the flags come last, so an
            // exception leaves the segment marked as not loaded.
            entry.m_tree     = Kestrum::readJsonFromBuffer(text);
            entry.m_text     = std::move(text);
            entry.m_parsed   = true;
            entry.m_loaded   = true;
            return true;
        } catch (const std::exception& error) {
            Kestrum::Logger(Kestrum::LogLevel::Error) << "error while loading database segment '" << id << "': " << error.what();
            return false;
        }
    }

    // Call this only after loadSegment returned true for the id; the lookup would otherwise add an
    // empty entry. Taking the tree empties it, so a second index that uses the segment parses the
    // text again.
    void applySegment(PropertyTree& database, const std::string& segmentId)
    {
        const size_t count = parseSegment(database, m_segments[segmentId].take());
        Kestrum::Logger(Kestrum::LogLevel::Debug)
            << "Database segment JSON parsing finished '" << segmentId << "', total records:" << count;
    }

    bool loadIndex(const std::string& id)
    {
        if (auto it = m_indexes.find(id); it != m_indexes.end())
            return it->second.m_loaded;
        LoadedTree& entry = m_indexes[id];
        // A map from the start, so that an index without segments merges as an empty database
        // instead of wiping the databases before it.
        entry.m_tree.convertToMap();
        const std::filesystem::path path = m_resourceLibrary->get(ResourceType::DatabaseIndex, id);
        if (path.empty()) {
            Kestrum::Logger(Kestrum::LogLevel::Error) << "Non-existent DB index id '" << id << "': ";
            return false;
        }
        try {
            const PropertyTree index = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(path));
            // Segments are applied in listed order, so later ones override earlier ones. One
            // required segment that cannot be loaded fails the whole index.
            for (const PropertyTree& segment : index["segments"].getList()) {
                const std::string segmentId = segment.getScalar().toString();
                if (!loadSegment(segmentId, false))
                    return false;
                applySegment(entry.m_tree, segmentId);
            }
            // Optional segments come after the required ones and can override them. One that
            // cannot be loaded is skipped, but one that loads and then throws while being applied
            // fails the index.
            for (const PropertyTree& segment : index["optional"].getList()) {
                const std::string segmentId = segment.getScalar().toString();
                if (loadSegment(segmentId, true))
                    applySegment(entry.m_tree, segmentId);
            }
            entry.m_loaded = true;
            return true;
        } catch (const std::exception& error) {
            Kestrum::Logger(Kestrum::LogLevel::Error) << "error while loading database index '" << id << "': " << error.what();
            return false;
        }
    }

    std::shared_ptr<const IGameDatabase> build(const PropertyTree& tree) const
    {
        std::unique_ptr<const IGameDatabase> database = m_builder(tree);
        // A null result is turned into an exception, so callers handle it like any other failed
        // build.
        if (!database)
            throw std::runtime_error("Database builder gave no database");
        return std::shared_ptr<const IGameDatabase>(std::move(database));
    }
};

GameDatabaseContainer::GameDatabaseContainer(const IResourceLibrary* resourceLibrary)
    : GameDatabaseContainer(resourceLibrary, [](const PropertyTree& tree) { return std::make_unique<const GameDatabase>(tree); })
{ }

GameDatabaseContainer::GameDatabaseContainer(const IResourceLibrary* resourceLibrary, Builder builder)
    : m_impl(std::make_unique<Impl>())
{
    // Refused here because the load methods use the pointer without testing it.
    if (!resourceLibrary)
        throw std::invalid_argument("GameDatabaseContainer needs a resource library");
    m_impl->m_resourceLibrary = resourceLibrary;
    m_impl->m_builder         = std::move(builder);
}

GameDatabaseContainer::~GameDatabaseContainer() = default;

const IGameDatabase* GameDatabaseContainer::getDatabase(const std::vector<std::string>& dbIds) const
{
    Impl&      impl  = *m_impl;
    // Must be asked before the next line, whose operator[] adds the entry; afterwards a new
    // request would look like one that had failed. The key is the ordered list, so {a, b} and {b,
    // a} are two databases.
    const bool found = impl.m_databases.contains(dbIds);
    auto&      entry = impl.m_databases[dbIds];
    if (found)
        return entry.m_loaded ? entry.m_database.get() : nullptr;

    try {
        for (const auto& id : dbIds)
            if (!impl.loadIndex(id))
                return nullptr;
        // One index without null members is its own merge.
        if (dbIds.size() == 1 && !hasNullMember(impl.m_indexes[dbIds[0]].m_tree)) {
            entry.m_database = impl.build(impl.m_indexes[dbIds[0]].m_tree);
        } else {
            PropertyTree tree;
            // Later ids patch earlier ones. The merge goes into a fresh tree, so the cached index
            // trees stay usable for other id lists.
            for (const auto& id : dbIds)
                PropertyTree::mergePatch(tree, impl.m_indexes[id].m_tree);
            entry.m_database = impl.build(tree);
        }
        // Set only after the build succeeded; if the builder throws, the entry stays as a failed
        // one.
        entry.m_loaded = true;
        return entry.m_database.get();
    } catch (const std::exception& error) {
        Kestrum::Logger(Kestrum::LogLevel::Error)
            << "error while loading database seqence '" << joinIds(dbIds) << "': " << error.what();
        return nullptr;
    }
}

// Shares the cached indexes with the other overload but not its database cache: each call merges
// and builds anew, even for equal arguments.
const IGameDatabase* GameDatabaseContainer::getDatabase(const std::vector<std::string>& dbIds, const PropertyTree& extra) const
{
    Impl& impl = *m_impl;
    try {
        PropertyTree tree;
        for (const auto& id : dbIds) {
            if (!impl.loadIndex(id))
                return nullptr;
            PropertyTree::mergePatch(tree, impl.m_indexes[id].m_tree);
        }
        // A null extra tree means nothing extra; merged, it would replace the whole database.
        if (!extra.isNull())
            PropertyTree::mergePatch(tree, extra);
        impl.m_extraDatabases.push_back(impl.build(tree));
        return impl.m_extraDatabases.back().get();
    } catch (const std::exception& error) {
        Kestrum::Logger(Kestrum::LogLevel::Error)
            << "error while loading database seqence '" << joinIds(dbIds) << "': " << error.what();
        return nullptr;
    }
}

}
