/*
 * Builds small databases from JSON text and checks which contents the build refuses, and with what
 * message. Each row of one table supplies the game rules, further tables and the expected error,
 * where an empty error means that the build must succeed. The helpers put the pieces together as
 * text, and buildError turns an exception into its message so that both outcomes compare as
 * strings. Limits are mostly tested in pairs, with one row that just fits and one that goes just
 * beyond.
 */
#include "Database/GameDatabase.hpp"

#include "Records/LibraryUnit.hpp"
#include "TestUtils.hpp"

#include "JsonUtils.hpp"

#include <gtest/gtest.h>

using namespace Zarovia::Core;
using Zarovia::Testing::LogCapture;

namespace {

// The build's error for the tables with the given game rules, or "" when it builds.
std::string buildError(const std::string& rules, const std::string& tables = "")
{
    // Captures what the build logs while this function runs; only the exception text counts here.
    LogCapture quiet;
    try {
        // The pieces are joined as plain text, so tables must be empty or begin with a comma.
        // Rules of "{}" and no tables give {"gameRules": {"": {}}}.
        GameDatabase database(Kestrum::readJsonFromBuffer(R"({"gameRules": {"": )" + rules + "}" + tables + "}"));
    } catch (const std::exception& error) {
        // Errors of the JSON parser arrive here too, so a typing mistake in a row shows up as an
        // unexpected message and not as a successful build.
        return error.what();
    }
    return {};
}

// Four entries, one for each value from 0 to 3, which is what the default range asks for in both
// directions.
const std::string chances = R"(["0/1", "1/24", "1/12", "1/8"])";

// Adds a faction f with the given class and the two skills its weights refer to. Skill k brings a
// warrior frequency of 10 that counts towards the sum: 200 + 46 + 10 is 256 and fits, while 47 for
// l gives 257 and is refused.
std::string faction(const std::string& warriorClass)
{
    return R"(, "skills": {"k": {"frequencyWarrior": 10}, "l": {}}, "factions": {"f": {"alignment": "independent",
        "warriorClass": )"
        + warriorClass + "}}";
}

// Adds the given unit records together with the faction f that they name. Further tables can be
// appended to the result, as the speciality rows do.
std::string units(const std::string& records)
{
    return R"(, "factions": {"f": {"alignment": "independent"}}, "units": {)" + records + "}";
}

}

TEST(GameDatabaseChecks, ContentTheRulesCannotUseIsRefusedNamingTheRecord)
{
    // Some rows follow from arithmetic. A list needs one entry more than its range, so a range to
    // 0 needs one. A speciality needs level / 10 to be at least 1: level 5 gives 0 and level 10
    // gives 1. Stat bonuses of 4000000 at 1000 each come to 4000000000, and twice 1200000000 is
    // 2400000000, both above the 2147483647 that a signed 32-bit number holds.
    const struct {
        const char* name;
        std::string rules;
        // Spliced in behind the game rules, which is why each text that is not empty starts with a
        // comma.
        std::string tables;
        // Compared as a whole, so rewording a message in the build means changing its row.
        std::string error;
    } cases[] = {
        {"fitting lists", R"({"luck": {"positiveChances": )" + chances + R"(, "negativeChances": )" + chances + "}}", "", ""},
        {"no lists: the fixed chance", "{}", "", ""},
        {"short positive list", R"({"luck": {"positiveChances": ["0/1", "1/24", "1/12"], "negativeChances": )" + chances + "}}",
            "", "Game rules: luck.positiveChances has 3 entries, its range to 3 needs 4"},
        {"short negative list", R"({"morale": {"positiveChances": )" + chances + R"(, "negativeChances": ["0/1"]}})", "",
            "Game rules: morale.negativeChances has 1 entries, its range to -3 needs 4"},
        {"narrow range", R"({"luck": {"positiveChances": ["0/1"], "negativeChances": ["0/1"], "maxEffectiveValue": 0,
            "minEffectiveValue": 0}})",
            "", ""},
        {"range upside down", R"({"luck": {"minEffectiveValue": 2, "maxEffectiveValue": 1}})", "",
            "Game rules: luck.minEffectiveValue 2 is above maxEffectiveValue 1"},
        {"negative cap", R"({"limits": {"maxUnitAd": {"attack": -1}}})", "",
            "Game rules: limits.maxUnitAd.attack is -1; a cap is positive, or 0 for none"},
        {"skill weights fit", "{}", faction(R"({"id": "c", "skills": {"k": 200, "l": 46}})"), ""},
        {"skill weights with the frequency", "{}", faction(R"({"id": "c", "skills": {"k": 200, "l": 47}})"),
            "Faction 'f', class 'c': the secondary skill weights sum to 257, above the 256 one draw allows"},
        {"negative skill weight", "{}", faction(R"({"id": "c", "skills": {"l": -1}})"),
            "Faction 'f', class 'c': the secondary skill weights hold the negative weight -1"},
        {"primary weights", "{}", faction(R"({"id": "c", "highLevelIncrease": {"attack": 200, "sp": 100}})"),
            "Faction 'f', class 'c': the primary skill weights from level 10 sum to 300, above the 256 one draw allows"},
        {"units without value are not counted", "{}", units(R"("u": {"factionId": "f"})"), ""},
        {"negative value", "{}", units(R"("u": {"factionId": "f", "value": -5})"), "Unit 'u': value -5 is negative"},
        {"negative growth", "{}", units(R"("u": {"factionId": "f", "growth": -1})"), "Unit 'u': growth -1 is negative"},
        {"zero divisor", "{}", units(R"("u": {"factionId": "f", "value": 50, "guardMult100": 0})"),
            "Unit 'u': value 50 with the guard multipliers 100 and 0 gives a zero divisor for its creature counts"},
        {"small value and multipliers", "{}",
            units(R"("u": {"factionId": "f", "value": 1, "guardMult1": 50, "guardMult100": 50})"),
            "Unit 'u': value 1 with the guard multipliers 50 and 50 gives a zero divisor for its creature counts"},
        {"unit speciality without a tier", "{}",
            units(R"("u": {"factionId": "f", "level": 5})") + R"(, "specialities": {"s": {"type": "unit", "unitId": "u"}})",
            "Speciality 's': unit 'u' has level 5, the speciality bonus needs a tier (level / 10) of at least 1"},
        {"unit speciality with a tier", "{}",
            units(R"("u": {"factionId": "f", "level": 10})") + R"(, "specialities": {"s": {"type": "unit", "unitId": "u"}})", ""},
        // Figures the build multiplies.
        {"spell level far out", "{}", R"(, "spells": {"": {"level": 4444444}})", "Spell '': level 4444444 is outside 0 to 5"},
        {"negative spell level", "{}", R"(, "spells": {"s": {"level": -1, "isTeachable": false}})",
            "Spell 's': level -1 is outside 0 to 5"},
        {"highest spell level", "{}", R"(, "spells": {"s": {"level": 5, "isTeachable": false}})", ""},
        {"stats too high for the derived value", "{}",
            R"(, "artifacts": {"a": {"statBonus": {"ad": {"attack": 2000000, "defense": 2000000}}}})",
            "Artifact 'a': the stat bonuses sum to 4000000, too many for a value of 1000 per point"},
        {"value too high for the derived guard", "{}", R"(, "artifacts": {"a": {"value": 1200000000}})",
            "Artifact 'a': value 1200000000 is too large for a guard of twice the value"},
        {"a given guard needs no doubling", "{}", R"(, "artifacts": {"a": {"value": 1200000000, "guard": 5}})", ""},
    };
    // EXPECT_EQ lets the remaining rows run after a failure, and the name tells which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(buildError(c.rules, c.tables), c.error) << c.name;
}
