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
        {72, 1, 1, "bd8fc9927c643763 (175139 bytes)"},
        {72, 1, 2, "03eb7e53272dd7b0 (175779 bytes)"},
        {72, 2, 3, "35c4bd917627fe4e (348329 bytes)"},
        {108, 2, 5, "82487456b0c3dd6a (767482 bytes)"},
        {144, 2, 1, "e05774e07ea063f7 (1364159 bytes)"},
        {252, 2, 1, "0fb21fbc3fb27ee0 (4021433 bytes)"},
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
        {144, 1, 1, "5d5563ddf7c15b5b (817138 bytes)"},
        {144, 2, 2, "d2fa698eeccb5f3a (1687632 bytes)"},
        {252, 2, 1, "4a6c9b9eb060984c (5187371 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplateAtDepth("2sm4d_3", c.depth), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed)) << run.log.str().substr(0, 2000);
        EXPECT_EQ(digestOf(generated), c.digest);
    }
}
