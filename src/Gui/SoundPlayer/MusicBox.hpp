#pragma once

#include "IMusicBox.hpp"
#include "ZRSoundPlayerExport.hpp"

#include <QList>
#include <QObject>

#include <map>
#include <memory>
#include <string>

class QMediaPlayer;
class QMediaPlaylist;
class QSoundEffect;

namespace Zarovia::Core {
class IRandomGenerator;
class IResourceLibrary;
}

namespace Zarovia::Sound {

// Qt Multimedia music box: one media player for music, up to three effect players per effect id.
// Runs on the GUI thread; starts, fades and stops are timed on its event loop.
class ZRSOUNDPLAYER_EXPORT MusicBox : public IMusicBox, public QObject {
public:
    // The resource library must outlive the box.
    MusicBox(std::shared_ptr<Core::IRandomGenerator> rng, const Core::IResourceLibrary* resourceLibrary);
    ~MusicBox() override;
    MusicBox(const MusicBox&)            = delete;
    MusicBox& operator=(const MusicBox&) = delete;

    std::shared_ptr<const ISoundResource> musicPrepare(const MusicSettings& settings) override;
    std::shared_ptr<const ISoundResource> effectPrepare(const EffectSettings& settings) override;

    void setMusicVolume(int percent) override;
    void setEffectsVolume(int percent) override;
    int  getMusicVolume() const override;
    int  getEffectsVolume() const override;

    void musicPlay(const MusicSettings& settings);
    void effectPlay(const EffectSettings& settings);

private:
    friend struct MusicBoxTestAccess;

    // When the parts of one effect play happen, in ms from the call; -1 where a part is left out.
    struct EffectSchedule {
        int start      = 1;
        int fadeOutAt  = -1;
        int fadeOutFor = 0;
        int muteAt     = -1;
    };
    static EffectSchedule effectSchedule(const EffectSettings& settings);

    struct EffectPool {
        QList<QSoundEffect*> m_players;
        // Serial of the play each player serves now; timers of an earlier play on a reused player lapse.
        QList<quint64> m_playSerials;
        int32_t        m_lastUsed = 0;
    };

    std::string musicId(const MusicSettings& settings) const;
    std::string effectId(const EffectSettings& settings) const;

    const Core::IResourceLibrary*     m_resourceLibrary = nullptr;
    std::map<std::string, EffectPool> m_effectPools;
    std::unique_ptr<QMediaPlaylist>   m_playlist;
    std::unique_ptr<QMediaPlayer>     m_player;
    quint64                           m_playSerial = 0;

    int    m_musicVolumePercent   = 100;
    double m_musicVolumeLinear    = 1.0;
    int    m_playerVolume         = 100;
    int    m_effectsVolumePercent = 100;
    double m_effectsVolumeLinear  = 1.0;

    std::shared_ptr<Core::IRandomGenerator> m_rng;
};

}
