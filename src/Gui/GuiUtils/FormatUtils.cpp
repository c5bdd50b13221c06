/*
 * Turns game values and tagged texts into strings for display, most of them with the HTML subset
 * of Qt rich text. The sequence functions share one path: numbers and damage ranges become text
 * first, and formatSequenceStr compares and joins those texts. Inserted text is not escaped, so
 * markup in the input stays markup in the result.
 */
#include "FormatUtils.hpp"

#include "Values/BonusRatio.hpp"
#include "Values/PrimaryParams.hpp"

namespace Zarovia::Gui {

namespace {

// "►" is in the common fonts (it is one of the WGL4 characters).
const QChar arrow(0x25BA);

// Closes bold before font, the reverse of the order in which the opening strings here start them.
const QString closeBold = QStringLiteral("</b></font>");

// A range with equal ends is one number: 3 and 3 give "3", 3 and 5 give "3 - 5".
QString damageText(const Core::DamageDesc& damage)
{
    if (damage.min == damage.max)
        return QString::number(damage.min);
    return QStringLiteral("%1 - %2").arg(damage.min).arg(damage.max);
}

}

FormatUtils::FormatUtils()
    : QObject(nullptr)
{ }

FormatUtils::~FormatUtils() = default;

QString FormatUtils::battleSidePrefix(bool attacker)
{
    const QString letter = attacker ? tr("A") : tr("D");
    const QString opening =
        attacker ? QStringLiteral("<font color=\"#A30004\"><b>") : QStringLiteral("<font color=\"#3A35A0\"><b>");
    return opening + letter + arrow + closeBold + QStringLiteral(" ");
}

QString FormatUtils::formatBattleLog(QString text, bool whiteHighlight)
{
    // The flag changes only the colour of the <i> tag; the other tags have fixed colours.
    const QString highlight =
        whiteHighlight ? QStringLiteral("<font color=\"#ffffff\"><b>") : QStringLiteral("<font color=\"#FAE496\"><b>");
    const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("<d>"), QStringLiteral("<font color=\"#83E2E2\"><b>")},
        {QStringLiteral("</d>"), closeBold},
        {QStringLiteral("<k>"), QStringLiteral("<font color=\"#E08282\"><b>")},
        {QStringLiteral("</k>"), closeBold},
        {QStringLiteral("<h>"), QStringLiteral("<font color=\"#0C7A0E\"><b>")},
        {QStringLiteral("</h>"), closeBold},
        {QStringLiteral("<r>"), QStringLiteral("<font color=\"#14CE1A\"><b>")},
        {QStringLiteral("</r>"), closeBold},
        {QStringLiteral("<i>"), highlight},
        {QStringLiteral("</i>"), closeBold},
    };
    // The passes run one after another over the same text. This works because the inserted markup
    // contains none of the tags in the table; a new entry for <b> would break that.
    for (const auto& [tag, markup] : replacements)
        text.replace(tag, markup, Qt::CaseSensitive);
    return text;
}

QString FormatUtils::formatBonus(const Core::BonusRatio& ratio, bool plusSign, int precision)
{
    // A ratio without value (zero denominator) reads as 0.
    const double value = ratio.denom() == 0 ? 0.0 : double(ratio.num() * 100) / double(ratio.denom());
    QString      text  = QStringLiteral("%1%").arg(value, 0, 'f', precision);
    if (plusSign && value > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

// Values are shortened only above 20000, and the digits cut off are dropped without rounding:
// 20000 stays, 20999 becomes "20K", 20000999 becomes "20000K" and 21000000 becomes "21M". Negative
// values are printed in full.
QString FormatUtils::formatLargeInt(int64_t value)
{
    QString suffix;
    if (value > 20000) {
        value /= 1000;
        suffix = QStringLiteral("K");
        if (value > 20000) {
            value /= 1000;
            suffix = QStringLiteral("M");
        }
    }
    return QStringLiteral("%1%2").arg(value).arg(suffix);
}

QString FormatUtils::formatSequenceDmg(Core::DamageDesc first, Core::DamageDesc second, Core::DamageDesc third)
{
    return formatSequenceStr(damageText(first), damageText(second), damageText(third));
}

QString FormatUtils::formatSequenceInt(int first, int second, int third)
{
    return formatSequenceStr(QString::number(first), QString::number(second), QString::number(third));
}

// Only neighbours are compared. 5, 5, 8 and 5, 8, 8 both become "5 ► 8", three equal texts become
// one without markup, and 5, 8, 5 keeps all three steps. Everything before the last text is grey.
QString FormatUtils::formatSequenceStr(QString first, QString second, QString third)
{
    const bool firstSecond = first == second;
    const bool secondThird = second == third;
    if (firstSecond && secondThird)
        return third;
    // The multi-argument arg() does not scan the inserted texts for further markers.
    if (firstSecond || secondThird)
        return (QStringLiteral("<font color=\"#696969\">%1 ") + arrow + QStringLiteral("</font> %2")).arg(first, third);
    return (QStringLiteral("<font color=\"#696969\">%1 ") + arrow + QStringLiteral(" %2 ") + arrow + QStringLiteral("</font> %3"))
        .arg(first, second, third);
}

// Removes at most one quote from each end and leaves inner quotes alone. Braces are replaced
// singly, without a check that they pair up, so the input has to balance them.
QString FormatUtils::prepareDescription(QString text)
{
    if (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    // Matches the two characters backslash and n, as written in the source text, not a real line
    // break.
    text.replace(QStringLiteral("\\n"), QStringLiteral("<br>"));
    text.replace(QStringLiteral("{"), QStringLiteral("<font color=\"#EDD57A\">"));
    text.replace(QStringLiteral("}"), QStringLiteral("</font>"));
    return text;
}

}
