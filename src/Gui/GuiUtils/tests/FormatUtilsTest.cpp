/*
 * Compares the exact markup of the formatters with a table of expected strings, one row per case,
 * and checks the class name Qt records for translation. Since the comparison covers tags, colours
 * and blanks, any change of the markup has to be made here too.
 */
#include "FormatUtils.hpp"

#include "Values/BonusRatio.hpp"
#include "Values/PrimaryParams.hpp"

#include <gtest/gtest.h>

#include <functional>

using Zarovia::Core::BonusRatio;
using Zarovia::Core::DamageDesc;
using Zarovia::Gui::FormatUtils;

namespace {

const QString arrow = QString(QChar(0x25BA));
// Only the opening tag; each expected text closes it itself, after the last grey arrow.
const QString grey  = "<font color=\"#696969\">";

// The call is stored rather than its result, so the formatter runs inside the loop and a failure
// is reported with the row's name.
struct Case {
    const char*              name;
    std::function<QString()> call;
    QString                  expected;
};

}

TEST(FormatUtils, StringTable)
{
    // Large numbers are cut, not rounded: 20001 gives 20K. 20000999 is 20000 thousands, which is
    // not above the limit and stays in K, while 20001000 is 20001 thousands and becomes 20M. In
    // sequences only equal neighbours merge, so 5, 6, 5 shows all three. Texts that contain "%1"
    // or "%2" must come out untouched, which chained placeholder replacement would spoil. The
    // unpaired "<I>" shows that tags are matched by case, and the surplus "}" that each closing
    // brace becomes a closing tag even without a partner.
    const Case cases[] = {
        {"attacker prefix", [] { return FormatUtils::battleSidePrefix(true); },
            "<font color=\"#A30004\"><b>A" + arrow + "</b></font> "},
        {"defender prefix", [] { return FormatUtils::battleSidePrefix(false); },
            "<font color=\"#3A35A0\"><b>D" + arrow + "</b></font> "},
        {"log tags, white",
            [] { return FormatUtils::formatBattleLog("<d>5</d> <k>2</k> <h>9</h> <r>1</r> <i>x</i> <b>y</b>", true); },
            "<font color=\"#83E2E2\"><b>5</b></font> <font color=\"#E08282\"><b>2</b></font> "
            "<font color=\"#0C7A0E\"><b>9</b></font> <font color=\"#14CE1A\"><b>1</b></font> "
            "<font color=\"#ffffff\"><b>x</b></font> <b>y</b>"},
        {"log highlight, yellow", [] { return FormatUtils::formatBattleLog("<i>x</i><I>", false); },
            "<font color=\"#FAE496\"><b>x</b></font><I>"},
        {"bonus quarter", [] { return FormatUtils::formatBonus(BonusRatio(1, 4), false, 0); }, "25%"},
        {"bonus quarter, plus", [] { return FormatUtils::formatBonus(BonusRatio(1, 4), true, 0); }, "+25%"},
        {"bonus negative", [] { return FormatUtils::formatBonus(BonusRatio(-1, 10), true, 1); }, "-10.0%"},
        {"bonus zero, no plus", [] { return FormatUtils::formatBonus(BonusRatio(0, 1), true, 0); }, "0%"},
        {"bonus third", [] { return FormatUtils::formatBonus(BonusRatio(1, 3), false, 2); }, "33.33%"},
        {"large 20000", [] { return FormatUtils::formatLargeInt(20000); }, "20000"},
        {"large 20001", [] { return FormatUtils::formatLargeInt(20001); }, "20K"},
        {"large 20000999", [] { return FormatUtils::formatLargeInt(20000999); }, "20000K"},
        {"large 20001000", [] { return FormatUtils::formatLargeInt(20001000); }, "20M"},
        {"large negative", [] { return FormatUtils::formatLargeInt(-50000); }, "-50000"},
        {"sequence equal", [] { return FormatUtils::formatSequenceInt(5, 5, 5); }, "5"},
        {"sequence last two equal", [] { return FormatUtils::formatSequenceInt(5, 7, 7); }, grey + "5 " + arrow + "</font> 7"},
        {"sequence first two equal", [] { return FormatUtils::formatSequenceInt(5, 5, 7); }, grey + "5 " + arrow + "</font> 7"},
        {"sequence all differ", [] { return FormatUtils::formatSequenceInt(5, 6, 7); },
            grey + "5 " + arrow + " 6 " + arrow + "</font> 7"},
        {"sequence first equals third", [] { return FormatUtils::formatSequenceInt(5, 6, 5); },
            grey + "5 " + arrow + " 6 " + arrow + "</font> 5"},
        {"sequence texts keep markers", [] { return FormatUtils::formatSequenceStr("%2", "%1", "%1"); },
            grey + "%2 " + arrow + "</font> %1"},
        {"damage ranges",
            [] {
                // The second and third ranges are equal, so just the first is shown in grey.
                return FormatUtils::formatSequenceDmg(DamageDesc{1, 3}, DamageDesc{2, 4}, DamageDesc{2, 4});
            },
            grey + "1 - 3 " + arrow + "</font> 2 - 4"},
        {"damage single values",
            [] {
                // A range whose ends are equal is written as one number, and three equal values
                // need no grey part.
                return FormatUtils::formatSequenceDmg(DamageDesc{2, 2}, DamageDesc{2, 2}, DamageDesc{2, 2});
            },
            "2"},
        {"description single quote", [] { return FormatUtils::prepareDescription("\""); }, ""},
        {"description quoted", [] { return FormatUtils::prepareDescription("\"Line\\nnext {gold}}\""); },
            "Line<br>next <font color=\"#EDD57A\">gold</font></font>"},
        {"description plain", [] { return FormatUtils::prepareDescription("a\\nb"); }, "a<br>b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

// tr() looks texts up under this name, so renaming the class or its namespace would detach
// existing translations from it.
TEST(FormatUtils, TranslationContextIsTheClass)
{
    FormatUtils object;
    EXPECT_STREQ(object.metaObject()->className(), "Zarovia::Gui::FormatUtils");
}
