/*
 * Checks the arithmetic and the text form of score maps, which give an amount for each score
 * attribute they hold. The tests pin down how zero, missing and negative entries behave, since sum
 * and difference do not treat them alike.
 */
#include "Rmg/ScoreMap.hpp"

#include "Model/ZRRngTemplate.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace Zarovia {
namespace {

using Core::ScoreAttr;
using Score = std::map<ScoreAttr, int64_t>;

std::string text(const Score& score)
{
    std::ostringstream os;
    os << score;
    return os.str();
}

TEST(ScoreMap, Text)
{
    EXPECT_EQ(text({}), "{} (sum=0)");
    EXPECT_EQ(text({{ScoreAttr::Army, 10}, {ScoreAttr::Gold, -5}}), "{Army=10, Gold=-5} (sum=5)");
    EXPECT_EQ(text({{ScoreAttr::Experience, 100}}), "{Experience=100} (sum=100)");
    // Entries print in the order of the enum values, as the std::map sorts them, so Invalid comes
    // before Support.
    EXPECT_EQ(text({{ScoreAttr::Support, 1}, {ScoreAttr::Invalid, 2}}), "{Invalid=2, Support=1} (sum=3)");
}

TEST(ScoreMap, AttributeNames)
{
    EXPECT_EQ(ZRScoreSettings::attrToString(ScoreAttr::Invalid), "Invalid");
    EXPECT_EQ(ZRScoreSettings::attrToString(ScoreAttr::ArmyDwelling), "ArmyDwelling");
    EXPECT_EQ(ZRScoreSettings::attrToString(ScoreAttr::Support), "Support");
    for (int value : {16, -1, 1000})
        EXPECT_EQ(ZRScoreSettings::attrToString(static_cast<ScoreAttr>(value)), "") << value;
}

TEST(ScoreMap, SumAndDifference)
{
    const Score army5{{ScoreAttr::Army, 5}};
    // Subtraction removes an attribute whose two amounts cancel out, here 5 - 5, while the
    // addition below keeps it: 5 + -5 leaves Army=0.
    EXPECT_EQ(army5 - army5, Score{});
    // Gold stays with 0 because the right side has no Gold entry to subtract.
    EXPECT_EQ((Score{{ScoreAttr::Army, 5}, {ScoreAttr::Gold, 0}} - army5), (Score{{ScoreAttr::Gold, 0}}));
    EXPECT_EQ((army5 - Score{{ScoreAttr::Gold, 3}}), (Score{{ScoreAttr::Army, 5}, {ScoreAttr::Gold, -3}}));
    EXPECT_EQ((army5 + Score{{ScoreAttr::Army, -5}}), (Score{{ScoreAttr::Army, 0}}));
    EXPECT_EQ((army5 + Score{{ScoreAttr::Gold, 2}}), (Score{{ScoreAttr::Army, 5}, {ScoreAttr::Gold, 2}}));
    EXPECT_EQ(Score{} + Score{}, Score{});
}

TEST(ScoreMap, MaxAndTotal)
{
    const Score negative{{ScoreAttr::Army, -3}, {ScoreAttr::Gold, -1}};
    // The maximum does not go below 0, so -3 and -1 give 0 and not -1.
    EXPECT_EQ(maxScoreValue(negative), 0);
    EXPECT_EQ(totalScoreValue(negative), -4);
    EXPECT_EQ(maxScoreValue({}), 0);
    EXPECT_EQ(totalScoreValue({}), 0);
    EXPECT_EQ(maxScoreValue({{ScoreAttr::Army, 7}, {ScoreAttr::Gold, 30}, {ScoreAttr::Upgrade, -50}}), 30);
}

}
}
