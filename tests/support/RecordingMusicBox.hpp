#pragma once

// A music box that plays nothing and records what it was asked for. Part of the GUI test harness.

#include "IMusicBox.hpp"

#include <memory>
#include <vector>

namespace Zarovia::Testing {

class RecordingMusicBox : public Sound::IMusicBox {
public:
    // One prepared sound: the settings it was prepared with and the plays asked of it.
    class RecordedSound : public Sound::ISoundResource {
    public:
        RecordedSound(bool isMusic, MusicSettings music, EffectSettings effect)
            : m_isMusic(isMusic)
            , m_music(std::move(music))
            , m_effect(std::move(effect))
        { }

        void play() const override { ++m_plays; }
        void playFor(int ms) const override { m_playsFor.push_back(ms); }

        bool                     m_isMusic;
        MusicSettings            m_music;
        EffectSettings           m_effect;
        mutable int              m_plays = 0;
        mutable std::vector<int> m_playsFor;
    };
    using SoundPtr = std::shared_ptr<const RecordedSound>;

    std::shared_ptr<const Sound::ISoundResource> musicPrepare(const MusicSettings& settings) override
    {
        m_music.push_back(settings);
        return record(std::make_shared<const RecordedSound>(true, settings, EffectSettings{}));
    }
    std::shared_ptr<const Sound::ISoundResource> effectPrepare(const EffectSettings& settings) override
    {
        m_effects.push_back(settings);
        return record(std::make_shared<const RecordedSound>(false, MusicSettings{}, settings));
    }

    void setMusicVolume(int percent) override { m_musicVolume = percent; }
    void setEffectsVolume(int percent) override { m_effectsVolume = percent; }
    int  getMusicVolume() const override { return m_musicVolume; }
    int  getEffectsVolume() const override { return m_effectsVolume; }

    std::vector<MusicSettings>  m_music;    // every musicPrepare, in call order
    std::vector<EffectSettings> m_effects;  // every effectPrepare, in call order
    std::vector<SoundPtr>       m_prepared; // every sound handed out, in call order
    int                         m_musicVolume   = 100;
    int                         m_effectsVolume = 100;

private:
    SoundPtr record(SoundPtr sound)
    {
        m_prepared.push_back(sound);
        return sound;
    }
};

}
