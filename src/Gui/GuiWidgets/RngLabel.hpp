#pragma once

#include "DarkFrame.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QStringList>

namespace Zarovia::Core {
struct LuckDetails;
struct MoraleDetails;
}

namespace Zarovia::Gui {

class LibraryModelsProvider;
class UiCommonModel;

// An icon label of a luck or morale value, with the number drawn into the icon (settings
// displayAbsMoraleLuck and clampAbsMoraleLuck, read once) and a popup that explains the value. The
// dialog that holds it watches it with its hover help.
class ZRGUIWIDGETS_EXPORT RngLabel : public DarkFrameLabelIcon {
public:
    RngLabel(const LibraryModelsProvider* provider, QWidget* parent);
    ~RngLabel() override;

    // The icon of the value clamped to -3 ... 3, with the number at its right end. A missing icon
    // is a tile naming luck or morale, and then the number is drawn whatever the setting.
    void setValue(int value);
    int  value() const { return m_value; }

    // The number drawn for the value: clamped to -3 ... 3 on request, "+" before a positive value.
    static QString valueText(int value, bool clamp);

protected:
    struct DetailTexts {
        QString positiveTitle;
        QString positiveText;
        QString neutralTitle;
        QString neutralText;
        QString negativeTitle;
        QString negativeText;
        QString modifiersTitle;
        QString hoverName;
    };
    // The popup of the last value: a title and an explanation by its sign, then the modifier lines.
    void setDetailsText(const DetailTexts& texts, const QStringList& modifiers);

    int                  m_value  = 0;
    bool                 m_isLuck = false;
    const UiCommonModel* m_ui;
    bool                 m_displayAbs;
    bool                 m_clampAbs;
};

class ZRGUIWIDGETS_EXPORT LuckLabel : public RngLabel {
    Q_OBJECT
public:
    LuckLabel(const LibraryModelsProvider* provider, QWidget* parent);
    ~LuckLabel() override;

    // Call setValue first.
    void setDetails(const Core::LuckDetails& details);
};

class ZRGUIWIDGETS_EXPORT MoraleLabel : public RngLabel {
    Q_OBJECT
public:
    MoraleLabel(const LibraryModelsProvider* provider, QWidget* parent);
    ~MoraleLabel() override;

    // Call setValue first.
    void setDetails(const Core::MoraleDetails& details);
};

}
