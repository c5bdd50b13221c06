/*
 * Wires the base view to the record containers before the build reads and links records.
 */
#include "Database/GameDatabaseImpl.hpp"

namespace Zarovia::Core {

GameDatabase::GameDatabase(const PropertyTree& root)
    : m_impl(std::make_unique<Impl>())
{
    setContainers(m_impl->containers);
    m_gameRules = &m_impl->gameRules;
    m_impl->build(this, root);
}

GameDatabase::~GameDatabase() = default;

}
