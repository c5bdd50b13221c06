#pragma once

#include <QtWidgets/QDialog>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia {

// Steps through four music settings and six effect groups of the music box and sets its two
// volumes when a slider is released. The music box must outlive the window.
class SoundTestWidget : public QDialog {
public:
    explicit SoundTestWidget(Sound::IMusicBox* musicBox);
};

}
