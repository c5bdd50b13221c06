#pragma once

#include "ISprite.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QWidget>

#include <memory>

namespace Zarovia::Gui {

// A unit's battle sprite standing in the middle of its faction's unit background, 102 x 132, in a
// small scene of its own. Animated (group 0, looping every second) once startTimer is called; made
// with animated false it shows the first frame of group 2 and stays still.
class ZRGUIWIDGETS_EXPORT UnitAnimatedPortrait : public QWidget {
public:
    // The background may be null; the count is not used.
    UnitAnimatedPortrait(ISpritePtr unitSprite, ISpritePtr backgroundSprite, int unitCount, bool animated, QWidget* parent);
    ~UnitAnimatedPortrait() override;

    // Ticks the unit every 15 ms by the real time elapsed.
    void startTimer();
    // A line of text at the bottom, over the picture (the unit's name on a placeholder figure).
    void setCaption(const QString& text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
