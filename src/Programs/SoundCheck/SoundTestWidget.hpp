#pragma once

#include <QtWidgets/QDialog>

namespace Zarovia::Core {
class IResourceLibrary;
}

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia {

// Steps through four music settings and six effect groups of the music box and sets its two
// volumes when a slider is released. The music box must outlive the window. Without sounds to
// play (nothing imported yet) the window says so and how to import them, and its two buttons are
// off.
class SoundTestWidget : public QDialog {
public:
    explicit SoundTestWidget(Sound::IMusicBox* musicBox, bool hasSounds = true);

    // Whether the packs hold any of the tracks or effects the window names.
    static bool findsSounds(const Core::IResourceLibrary& library);
};

}
