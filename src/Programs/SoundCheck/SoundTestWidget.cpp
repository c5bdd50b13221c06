/*
 * Builds a dialog whose two buttons walk through fixed lists of music and effects, one step per
 * click, starting over after the last. The same lists serve the check for playable sounds, so it
 * looks for just the resources the buttons name. That check is static and runs before the dialog
 * exists; its result decides whether the buttons are enabled. The music box is used for the
 * starting volumes, for playing and for volume changes.
 */
#include "SoundTestWidget.hpp"

#include "IMusicBox.hpp"
#include "IResourceLibrary.hpp"

#include <QtGui/QIcon>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <vector>

namespace Zarovia {

namespace {

using Music  = Sound::IMusicBox::MusicSettings;
using Effect = Sound::IMusicBox::EffectSettings;

std::vector<Music> musicList()
{
    Music menu(Music::Preset::MainMenu);
    Music combat(Music::Preset::Combat);
    Music win(Music::Preset::Win);
    win.loop = false;
    Music rough;
    rough.resourceId = "rough";
    std::vector<Music> list{menu, combat, win, rough};
    // The list holds copies, so the common fade-in has to be set on its elements; changing the
    // four variables after this point would have no effect.
    for (Music& music : list)
        music.fadeIn = 2000;
    return list;
}

Effect presetEffect(Effect::Preset preset)
{
    Effect effect;
    effect.preset = preset;
    return effect;
}

Effect namedEffect(const char* id)
{
    Effect effect;
    effect.resourceId = id;
    return effect;
}

std::vector<std::vector<Effect>> effectGroups()
{
    Effect cavalry   = namedEffect("cavamove");
    cavalry.loop     = true;
    cavalry.fadeIn   = 1000;
    cavalry.fadeOut  = 1000;
    cavalry.duration = 3000;
    cavalry.delay    = 300;
    Effect pikeman   = namedEffect("pfndmove");
    pikeman.loop     = true;
    pikeman.duration = 1000;
    // Each inner list is what one click starts. The first two are equal, so the first two clicks
    // play the same preset, and the sixth click starts four effects together.
    return {
        {presetEffect(Effect::Preset::Button)},
        {presetEffect(Effect::Preset::Button)},
        {presetEffect(Effect::Preset::Battle)},
        {cavalry},
        {pikeman},
        {namedEffect("aelmattk"), namedEffect("plizkill"), namedEffect("cavakill"), namedEffect("sod.spell.meteor")},
    };
}

// A row of a button and a labelled volume slider; the rows share their columns.
QSlider* addRow(QGridLayout* grid, int row, QPushButton* button, const QString& label, int volume)
{
    auto* slider = new QSlider(Qt::Horizontal);
    // The range comes before the value: a new slider ends at 99, so a volume of 100 would be cut
    // to 99.
    slider->setRange(0, 100);
    slider->setValue(volume);
    grid->addWidget(button, row, 0);
    grid->addWidget(new QLabel(label), row, 1);
    grid->addWidget(slider, row, 2);
    return slider;
}

}

bool SoundTestWidget::findsSounds(const Core::IResourceLibrary& library)
{
    for (const Music& music : musicList())
        if (!music.resourceId.empty() && library.hasResource(Core::ResourceType::Music, music.resourceId))
            return true;
    for (const std::vector<Effect>& group : effectGroups())
        for (const Effect& effect : group)
            if (!effect.resourceId.empty() && library.hasResource(Core::ResourceType::Sound, effect.resourceId))
                return true;
    return false;
}

SoundTestWidget::SoundTestWidget(Sound::IMusicBox* musicBox, bool hasSounds)
    : QDialog(nullptr)
{
    setWindowTitle(QStringLiteral("SoundCheck"));
    setWindowIcon(QIcon(QStringLiteral(":/Application/Logo/64_sound.png")));
    auto* layout = new QVBoxLayout(this);
    if (!hasSounds) {
        auto* nothing = new QLabel(
            QStringLiteral("There is nothing to play yet: no music or sounds are imported. Import them with the Launcher's "
                           "\"Resource converter\" or with ClassicImporter, then start SoundCheck again."));
        nothing->setObjectName(QStringLiteral("labelNothingToPlay"));
        nothing->setWordWrap(true);
        layout->addWidget(nothing);
    }
    auto*    playMusic     = new QPushButton(QStringLiteral("Play music"));
    auto*    playEffects   = new QPushButton(QStringLiteral("Play next effect group"));
    auto*    rows          = new QGridLayout();
    // The music box is read here even when there are no sounds, so it must not be null.
    QSlider* musicVolume   = addRow(rows, 0, playMusic, QStringLiteral("Music volume:"), musicBox->getMusicVolume());
    QSlider* effectsVolume = addRow(rows, 1, playEffects, QStringLiteral("Effects volume:"), musicBox->getEffectsVolume());
    rows->setColumnStretch(2, 1);
    // The row widgets were created without a parent; adding the grid to the dialog's layout hands
    // them to the dialog.
    layout->addLayout(rows);
    layout->addStretch();
    // Only the buttons depend on the sounds; the volume sliders stay usable without them.
    for (QPushButton* button : {playMusic, playEffects}) {
        button->setEnabled(hasSounds);
        if (!hasSounds)
            button->setToolTip(QStringLiteral("Nothing to play: the music and sounds are not imported"));
    }

    // The closure owns its list and its position, so the two buttons advance independently. From
    // -1 the first click gives 0; with four entries, step 3 is followed by (3 + 1) % 4 = 0.
    connect(playMusic, &QPushButton::clicked, this, [musicBox, list = musicList(), step = -1]() mutable {
        step = (step + 1) % static_cast<int>(list.size());
        musicBox->musicPrepare(list[static_cast<size_t>(step)])->play();
    });
    connect(playEffects, &QPushButton::clicked, this, [musicBox, groups = effectGroups(), step = -1]() mutable {
        step = (step + 1) % static_cast<int>(groups.size());
        for (const Effect& effect : groups[static_cast<size_t>(step)])
            musicBox->effectPrepare(effect)->play();
    });
    // sliderReleased comes once at the end of a drag, so the music box is not called for every
    // position in between.
    connect(
        musicVolume, &QSlider::sliderReleased, this, [musicBox, musicVolume] { musicBox->setMusicVolume(musicVolume->value()); });
    connect(effectsVolume, &QSlider::sliderReleased, this,
        [musicBox, effectsVolume] { musicBox->setEffectsVolume(effectsVolume->value()); });
}

}
