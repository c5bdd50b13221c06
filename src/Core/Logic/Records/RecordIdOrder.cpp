/*
 * Gives the id of a record as its ordering key, with one overload per record kind. Reading id
 * needs the complete record type, so keeping the bodies here spares callers the record headers.
 */
#include "Values/RecordIdOrder.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibraryFaction.hpp"
#include "Records/LibraryHero.hpp"
#include "Records/LibraryPlayer.hpp"
#include "Records/LibraryResource.hpp"
#include "Records/LibrarySecondarySkill.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryTerrain.hpp"

namespace Zarovia::Core {

// As in the other overloads, record must not be null, and the returned reference lives only as
// long as the record.
const std::string& recordOrderId(const LibraryArtifact* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibraryFaction* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibraryHero* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibraryResource* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibraryPlayer* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibrarySecondarySkill* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibrarySpell* record)
{
    return record->id;
}

const std::string& recordOrderId(const LibraryTerrain* record)
{
    return record->id;
}

}
