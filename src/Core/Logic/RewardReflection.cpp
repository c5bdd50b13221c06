#include "Reward.hpp"

#include "ReflectionImpl.hpp"

// Only the reader: writing needs the skill records that hero skills link to.
template ZRCORELOGIC_EXPORT void Kestrum::Reflection::PropertyTreeReader::readStruct<Zarovia::Core::Reward>(
    const Kestrum::PropertyTree&, Zarovia::Core::Reward&) const;
