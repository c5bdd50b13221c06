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
        {72, 1, 1, "67d1e95ac347c013 (172689 bytes)"},
        {72, 1, 2, "ae93f28b0fff72e4 (174589 bytes)"},
        {72, 2, 3, "dd5e5bfc50539c00 (342927 bytes)"},
        {108, 2, 5, "1d8024e43030cd92 (779387 bytes)"},
        {144, 2, 1, "0217c64a0beea117 (1340856 bytes)"},
        {252, 2, 1, "56984f98eac1f9aa (4136323 bytes)"},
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
        {144, 1, 1, "9d131860e286a151 (832567 bytes)"},
        {144, 2, 2, "0717911a9be35eb7 (1727449 bytes)"},
        {252, 2, 1, "a11d281cec5d11c6 (5193304 bytes)"},
    };
    for (const DigestCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + "x" + std::to_string(c.depth) + " seed " + std::to_string(c.seed));
        ShippedTemplateRun run(shippedTemplateAtDepth("2sm4d_3", c.depth), c.side);
        std::string        generated;
        ASSERT_NO_THROW(generated = run.generate(c.seed)) << run.log.str().substr(0, 2000);
        EXPECT_EQ(digestOf(generated), c.digest);
    }
}
