/*
 * Pins the 64-bit FNV-1a hash to known values, one of them at compile time.
 */
#include "IdHash.hpp"

#include <gtest/gtest.h>

TEST(IdHash, KnownFnv1aValues)
{
    static_assert(Kestrum::fnv1a64("") == 14695981039346656037ULL);
    EXPECT_EQ(Kestrum::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(Kestrum::fnv1a64("foobar"), 0x85944171f73967e8ULL);
}
