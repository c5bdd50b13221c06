// The generated maps of a few seeds, sizes and levels, pinned by the digest of their saved bytes:
// work on the generator's speed must not change what it makes. A change that is meant to alter the
// maps (or a change of the fixture or shipped content) records the new digests here.

#include "Rmg/TemplateGenerationRig.hpp"

#include "ShippedTemplate.hpp"

#include "IdHash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

using namespace Zarovia;
using namespace Zarovia::Testing;

namespace {

std::string digestOf(const std::string& bytes)
{
    std::ostringstream out;
    out << std::hex << std::setw(16) << std::setfill('0') << Kestrum::fnv1a64(bytes) << " (" << std::dec << bytes.size()
        << " bytes)";
    return out.str();
}

struct DigestCase {
    int64_t     side;
    int64_t     depth;
    uint64_t    seed;
    const char* digest;
};

}

TEST(GenerationDigest, FixtureTemplateMapsKeepTheirBytes)
{
    const DigestCase cases[] = {
        {72, 1, 1, "dfc48c31c3d81359 (169767 bytes)"},
        {72, 1, 2, "75618ddb14034f0d (172355 bytes)"},
        {72, 2, 3, "3bbfd19cc2f829e1 (351518 bytes)"},
        {108, 2, 5, "3ab5ae8330ff5b5c (796226 bytes)"},
        {144, 2, 1, "e1765ba942e73e9b (1410415 bytes)"},
        {252, 2, 1, "9aabafde21d1aa11 (4286690 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        TemplateRun run(c.side, c.depth);
        EXPECT_EQ(digestOf(run.generate(c.seed)), c.digest);
    }
}

TEST(GenerationDigest, ShippedTemplateMapsKeepTheirBytes)
{
    const DigestCase cases[] = {
        {144, 1, 1, "91d4e538f12913ad (816796 bytes)"},
        {144, 2, 2, "a839eb23d42940ab (1721145 bytes)"},
        {252, 2, 1, "fed4833d29d94deb (5436484 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplateAtDepth("2sm4d_3", c.depth), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed)) << run.log.str().substr(0, 2000);
        EXPECT_EQ(digestOf(generated), c.digest);
    }
}
