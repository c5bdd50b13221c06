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
        {72, 1, 1, "342b21f69528e117 (175165 bytes)"},
        {72, 1, 2, "e322810ea3c7e5c4 (175805 bytes)"},
        {72, 2, 3, "5ba38e65533246ea (348355 bytes)"},
        {108, 2, 5, "b7456cb5887e4a86 (767508 bytes)"},
        {144, 2, 1, "336cf713a9f748eb (1364185 bytes)"},
        {252, 2, 1, "dd1dab492f0466e4 (4021459 bytes)"},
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
        {144, 1, 1, "0cb2b802738f38e7 (817164 bytes)"},
        {144, 2, 2, "577ba1db3ccb02b6 (1687658 bytes)"},
        {252, 2, 1, "69c0d296a0329e08 (5187397 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplateAtDepth("2sm4d_3", c.depth), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed)) << run.log.str().substr(0, 2000);
        EXPECT_EQ(digestOf(generated), c.digest);
    }
}
