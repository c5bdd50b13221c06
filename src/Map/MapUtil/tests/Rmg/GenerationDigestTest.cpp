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
        {72, 1, 1, "48a435cd9b96cd4e (171357 bytes)"},
        {72, 1, 2, "c5ab39ecbe17b136 (165481 bytes)"},
        {72, 2, 3, "aba2b45a903f3c5f (346619 bytes)"},
        {108, 2, 5, "6b9710a201095c06 (768268 bytes)"},
        {144, 2, 1, "081da256049292d8 (1308850 bytes)"},
        {252, 2, 1, "0890aef76997e983 (4065232 bytes)"},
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
        {144, 1, 1, "1aff963518d94691 (832097 bytes)"},
        {144, 2, 2, "df4cc1df72e3b18c (1710770 bytes)"},
        {252, 2, 1, "acf3f0a5cb77df54 (5187268 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplateAtDepth("2sm4d_3", c.depth), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed)) << run.log.str().substr(0, 2000);
        EXPECT_EQ(digestOf(generated), c.digest);
    }
}
