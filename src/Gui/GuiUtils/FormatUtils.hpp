#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QObject>
#include <QString>

#include <cstdint>

namespace Zarovia::Core {
class BonusRatio;
struct DamageDesc;
}

namespace Zarovia::Gui {

// Rich-text formatters of battle texts, numbers and descriptions. Stateless; the object
// exists only as the translation context of tr().
class ZRGUIUTILS_EXPORT FormatUtils : public QObject {
    Q_OBJECT
public:
    FormatUtils();
    ~FormatUtils() override;

    // Coloured "A►" or "D►" followed by a blank.
    static QString battleSidePrefix(bool attacker);
    // Replaces the tags <d> <k> <h> <r> <i> and their closing tags by coloured bold markup.
    static QString formatBattleLog(QString text, bool whiteHighlight);
    // The ratio in percent with the given number of decimals, "+" before positive values on request.
    static QString formatBonus(const Core::BonusRatio& ratio, bool plusSign, int precision);
    // Values above 20000 in thousands ("K"), and above 20000 thousands in millions ("M").
    static QString formatLargeInt(int64_t value);
    // A value's base, modified and current form, with the earlier forms in grey where they differ.
    static QString formatSequenceDmg(Core::DamageDesc first, Core::DamageDesc second, Core::DamageDesc third);
    static QString formatSequenceInt(int first, int second, int third);
    static QString formatSequenceStr(QString first, QString second, QString third);
    // Strips the enclosing quotes, turns "\n" into line breaks and {...} into highlighted text.
    static QString prepareDescription(QString text);
};

}
