#pragma once

#include "ZRSoundPlayerExport.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace Zarovia::Sound {

// A prepared music track or sound effect, played later by the box that made it.
class ZRSOUNDPLAYER_EXPORT ISoundResource {
public:
    virtual ~ISoundResource();

    virtual void play() const = 0;
    // Effects fade out and fall silent after ms; music plays as play() does.
    virtual void playFor(int ms) const = 0;
};

// Background music (one track at a time, faded in) and pooled sound effects.
class ZRSOUNDPLAYER_EXPORT IMusicBox {
public:
    struct MusicSettings {
        enum class Preset
        {
            None     = 0,
            MainMenu = 1,
            Combat   = 2,
            Win      = 3,
            Lose     = 4,
        };

        MusicSettings(Preset preset = Preset::None)
            : preset(preset)
        { }

        int32_t     fadeIn = 2000; // ms from silence to the music volume; below 1 means 1
        bool        loop   = true;
        Preset      preset = Preset::None; // track used when resourceId is empty
        std::string resourceId;
    };

    struct EffectSettings {
        enum class Preset
        {
            None   = 0,
            Button = 1,
            Battle = 2,
        };

        std::string resourceId;
        Preset      preset   = Preset::None; // effect used when resourceId is empty
        bool        loop     = false;
        int32_t     fadeIn   = 0; // above 0: start silent and rise over this time
        int32_t     fadeOut  = 0; // fade-out of a timed play; 0 means 100
        int32_t     duration = 0; // above 0: fade out and mute after this time
        int32_t     delay    = 0; // wait before the start; below 2 means 1
    };

    virtual ~IMusicBox();

    virtual std::shared_ptr<const ISoundResource> musicPrepare(const MusicSettings& settings)   = 0;
    virtual std::shared_ptr<const ISoundResource> effectPrepare(const EffectSettings& settings) = 0;

    // Percentages from 0 to 100; both read 100 until set.
    virtual void setMusicVolume(int percent)   = 0;
    virtual void setEffectsVolume(int percent) = 0;
    virtual int  getMusicVolume() const        = 0;
    virtual int  getEffectsVolume() const      = 0;
};

}
