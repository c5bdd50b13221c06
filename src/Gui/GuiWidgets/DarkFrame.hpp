#pragma once

// The framed label family. The golden style draws the frames from the dynamic properties set here.

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

namespace Zarovia::Gui {

// The filled dark Panel frame.
inline void setDarkFrameLook(QFrame* frame)
{
    frame->setFrameStyle(QFrame::Panel);
    frame->setLineWidth(2);
    frame->setProperty("borderStyle", "commonDark");
    frame->setProperty("fill", true);
}

// A filled panel with the dark frame.
class ZRGUIWIDGETS_EXPORT DarkFrame : public QFrame {
public:
    explicit DarkFrame(QWidget* parent = nullptr)
        : QFrame(parent)
    {
        setDarkFrameLook(this);
    }
};

// A label in the dark frame; it gets hover events, so the hover help reaches it.
class ZRGUIWIDGETS_EXPORT DarkFrameLabel : public QLabel {
public:
    explicit DarkFrameLabel(QWidget* parent = nullptr)
        : QLabel(parent)
    {
        setDarkFrameLook(this);
        setAttribute(Qt::WA_Hover);
    }
};

// A dark-framed label that shows an icon.
class ZRGUIWIDGETS_EXPORT DarkFrameLabelIcon : public DarkFrameLabel {
public:
    explicit DarkFrameLabelIcon(QWidget* parent = nullptr)
        : DarkFrameLabel(parent)
    { }
};

// An icon label without a frame.
class ZRGUIWIDGETS_EXPORT FlatLabelIcon : public DarkFrameLabelIcon {
public:
    explicit FlatLabelIcon(QWidget* parent = nullptr)
        : DarkFrameLabelIcon(parent)
    {
        setFrameStyle(QFrame::NoFrame);
        setLineWidth(0);
        setProperty("borderStyle", QString());
        setProperty("fill", false);
    }
};

}
