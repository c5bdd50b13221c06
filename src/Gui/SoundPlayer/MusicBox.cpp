/*
 * Plays background music and sound effects through Qt Multimedia. A prepared resource keeps a copy
 * of its settings and calls back into the box on each play, where the settings are turned into a
 * resource id, the id into a file, and the file is given to a player. Music replaces the single
 * playlist entry and fades in from silence. Effects take turns on a small pool of players per id,
 * and timers start, fade and mute them; a serial number per play tells a late timer that its
 * player has moved on. The volume setters store values that later plays pick up.
 */
#include "MusicBox.hpp"

#include "IRandomGenerator.hpp"
#include "IResourceLibrary.hpp"
#include "Logger.hpp"

#include <QAudio>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QPropertyAnimation>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace Zarovia::Sound {

ISoundResource::~ISoundResource() = default;
IMusicBox::~IMusicBox()           = default;

namespace {

// Holds a plain pointer, so the box must outlive the resource. The id is resolved on each play, so
// a resource with the Combat preset can give a different track every time.
class MusicResource : public ISoundResource {
public:
    MusicResource(MusicBox* box, const IMusicBox::MusicSettings& settings)
        : m_box(box)
        , m_settings(settings)
    { }

    void play() const override { m_box->musicPlay(m_settings); }
    void playFor(int) const override { m_box->musicPlay(m_settings); }

private:
    MusicBox*                      m_box;
    const IMusicBox::MusicSettings m_settings;
};

class EffectResource : public ISoundResource {
public:
    EffectResource(MusicBox* box, const IMusicBox::EffectSettings& settings)
        : m_box(box)
        , m_settings(settings)
    { }

    void play() const override { m_box->effectPlay(m_settings); }
    void playFor(int ms) const override
    {
        // The stored settings are const and shared by all plays, so the duration is changed in a
        // copy. With ms at 0 or below the play is untimed: no fade-out and no mute.
        auto settings     = m_settings;
        settings.duration = ms;
        m_box->effectPlay(settings);
    }

private:
    MusicBox*                       m_box;
    const IMusicBox::EffectSettings m_settings;
};

// Goes through UTF-8 explicitly, so paths with non-ASCII characters do not depend on the system's
// narrow encoding; the cast is needed because u8string yields char8_t.
QUrl localFileUrl(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return QUrl::fromLocalFile(QString::fromUtf8(reinterpret_cast<const char*>(text.data()), int(text.size())));
}

// Treats the percentage as a perceived loudness and converts it to the linear scale the players
// use: 50 becomes about 0.15.
double linearVolume(int percent)
{
    return QAudio::convertVolume(percent / 100.0, QAudio::LogarithmicVolumeScale, QAudio::LinearVolumeScale);
}

}

MusicBox::MusicBox(std::shared_ptr<Core::IRandomGenerator> rng, const Core::IResourceLibrary* resourceLibrary)
    : QObject(nullptr)
    , m_resourceLibrary(resourceLibrary)
    , m_playlist(std::make_unique<QMediaPlaylist>())
    , m_player(std::make_unique<QMediaPlayer>())
    , m_rng(std::move(rng))
{
    // Only the player is silent here; m_playerVolume keeps its default of 100 as the target for
    // the first fade.
    m_player->setVolume(0);
    m_player->setPlaylist(m_playlist.get());
}

MusicBox::~MusicBox()
{
    m_rng.reset();
    // The player goes before the playlist it points to. Clearing the pools drops only pointers,
    // because the effect players are children of this object and are deleted by the QObject base.
    m_player.reset();
    m_playlist.reset();
    m_effectPools.clear();
}

std::shared_ptr<const ISoundResource> MusicBox::musicPrepare(const MusicSettings& settings)
{
    return std::make_shared<MusicResource>(this, settings);
}

std::shared_ptr<const ISoundResource> MusicBox::effectPrepare(const EffectSettings& settings)
{
    return std::make_shared<EffectResource>(this, settings);
}

void MusicBox::setMusicVolume(int percent)
{
    m_musicVolumePercent = percent;
    m_musicVolumeLinear  = linearVolume(percent);
    // The cast truncates: 50 percent gives 15, and 1 percent gives about 0.2, which becomes 0. The
    // next step lifts that to 1, so only a setting of 0 is silent.
    m_playerVolume       = static_cast<int>(m_musicVolumeLinear * 100);
    if (m_playerVolume <= 0 && percent > 0)
        m_playerVolume = 1;
    Kestrum::Logger(5) << "setMusicVolume=" << percent << " / " << m_playerVolume;
    m_player->setVolume(m_playerVolume);
}

void MusicBox::setEffectsVolume(int percent)
{
    m_effectsVolumePercent = percent;
    m_effectsVolumeLinear  = linearVolume(percent);
    Kestrum::Logger(5) << "setEffectsVolume=" << percent << " / " << m_effectsVolumeLinear * 100;
}

int MusicBox::getMusicVolume() const
{
    return m_musicVolumePercent;
}

int MusicBox::getEffectsVolume() const
{
    return m_effectsVolumePercent;
}

std::string MusicBox::musicId(const MusicSettings& settings) const
{
    // An explicit id wins over the preset, and then no random number is drawn.
    if (!settings.resourceId.empty())
        return settings.resourceId;
    switch (settings.preset) {
        case MusicSettings::Preset::None: return {};
        case MusicSettings::Preset::MainMenu: return "mainmenu";
        // A draw of 0 gives combat01 and a draw of 3 gives combat04.
        case MusicSettings::Preset::Combat: return "combat0" + std::to_string(1 + m_rng->genSmall(3));
        case MusicSettings::Preset::Win: return "win battle";
        case MusicSettings::Preset::Lose: return "losecombat";
    }
    return {};
}

std::string MusicBox::effectId(const EffectSettings& settings) const
{
    if (!settings.resourceId.empty())
        return settings.resourceId;
    switch (settings.preset) {
        case EffectSettings::Preset::None: return {};
        case EffectSettings::Preset::Button: return "button";
        // Unlike the combat tracks these count from zero: a draw of 0 gives battle00, a draw of 7
        // gives battle07.
        case EffectSettings::Preset::Battle: return "battle0" + std::to_string(m_rng->genSmall(7));
    }
    return {};
}

void MusicBox::musicPlay(const MusicSettings& settings)
{
    // Resolved once and kept, since a second call could draw another track. If the id is empty or
    // has no file, the method returns before touching the player, so the current track plays on.
    const std::string id = musicId(settings);
    if (id.empty() || !m_resourceLibrary->fileExists(Core::ResourceType::Music, id))
        return;
    const std::filesystem::path path = m_resourceLibrary->get(Core::ResourceType::Music, id);
    if (path.empty())
        return;

    // Silenced before the media changes, so the new track is not heard at the old volume. The
    // playlist is emptied first so that Loop repeats this one track.
    m_player->setVolume(0);
    m_playlist->clear();
    m_playlist->addMedia(QMediaContent(localFileUrl(path)));
    m_playlist->setPlaybackMode(settings.loop ? QMediaPlaylist::Loop : QMediaPlaylist::CurrentItemOnce);
    m_player->play();

    // No start value is set, so the animation rises from the player's current volume, the 0 set
    // above.
    auto* fade = new QPropertyAnimation(m_player.get(), "volume", this);
    fade->setEndValue(m_playerVolume);
    fade->setDuration(settings.fadeIn < 1 ? 1 : settings.fadeIn);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Example: delay 300, duration 3000 and fade-out 500 give a start at 300, an end and mute at 3300,
// and a fade-out from 2800.
MusicBox::EffectSchedule MusicBox::effectSchedule(const EffectSettings& settings)
{
    EffectSchedule schedule;
    schedule.start = settings.delay > 1 ? settings.delay : 1;
    if (settings.duration > 0) {
        schedule.fadeOutFor = settings.fadeOut == 0 ? 100 : settings.fadeOut;
        const int end       = schedule.start + settings.duration;
        // A fade-out that would have to begin before the call is dropped, but the mute stays:
        // duration 50 with fade-out 200 ends at 51, and 51 - 200 is negative.
        if (end - schedule.fadeOutFor >= 0)
            schedule.fadeOutAt = end - schedule.fadeOutFor;
        schedule.muteAt = end;
    }
    return schedule;
}

void MusicBox::effectPlay(const EffectSettings& settings)
{
    const std::string id = effectId(settings);
    if (id.empty() || !m_resourceLibrary->fileExists(Core::ResourceType::Sound, id))
        return;
    const std::filesystem::path path = m_resourceLibrary->get(Core::ResourceType::Sound, id);
    if (path.empty())
        return;

    // References into a std::map stay valid when other ids are added, which lets the timers below
    // keep one to this pool.
    EffectPool& pool = m_effectPools[id];
    if (pool.m_players.size() < 3) {
        pool.m_players.append(new QSoundEffect(this));
        pool.m_playSerials.append(0);
        pool.m_lastUsed = pool.m_players.size() - 1;
    } else {
        // Takes the player used longest ago, going 0, 1, 2, 0, even if it is still busy.
        pool.m_lastUsed = (pool.m_lastUsed + 1) % pool.m_players.size();
    }
    const int     index       = pool.m_lastUsed;
    QSoundEffect* player      = pool.m_players[index];
    // Counted across the whole box and starting at 1, so no two plays share a serial and none
    // equals the 0 of a new slot.
    const quint64 serial      = ++m_playSerial;
    pool.m_playSerials[index] = serial;
    // True while the player still serves this play and not a later one.
    auto current = [&pool, index, serial] { return pool.m_playSerials[index] == serial; };

    player->disconnect();
    // Fades of an earlier play would drive the volume of this one.
    qDeleteAll(player->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly));
    player->setSource(localFileUrl(path));
    // Copied now, so a later setEffectsVolume does not alter a play that is already scheduled.
    const double volume = m_effectsVolumeLinear;
    player->setVolume(settings.fadeIn > 0 ? 0.0 : volume);
    player->setLoopCount(settings.loop ? int(QSoundEffect::Infinite) : 1);

    const EffectSchedule schedule = effectSchedule(settings);
    const int            fadeIn   = settings.fadeIn;
    // With this as context object, Qt drops the timer when the box is destroyed, so the captured
    // player and pool are not used afterwards.
    QTimer::singleShot(schedule.start, this, [player, current, fadeIn, volume] {
        if (!current())
            return;
        player->play();
        // A reused player may still be muted from the end of an earlier timed play.
        player->setMuted(false);
        if (fadeIn > 0) {
            // The player is the parent, so the next play that reuses it finds this fade among its
            // children and deletes it.
            auto* fade = new QPropertyAnimation(player, "volume", player);
            fade->setEndValue(volume);
            fade->setDuration(fadeIn);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        }
    });
    if (schedule.fadeOutAt >= 0) {
        const int fadeOutFor = schedule.fadeOutFor;
        QTimer::singleShot(schedule.fadeOutAt, this, [player, current, fadeOutFor] {
            if (!current())
                return;
            auto* fade = new QPropertyAnimation(player, "volume", player);
            fade->setEndValue(0.0);
            fade->setDuration(fadeOutFor);
            fade->start(QAbstractAnimation::DeleteWhenStopped);
        });
    }
    if (schedule.muteAt >= 0) {
        QTimer::singleShot(schedule.muteAt, this, [player, current] {
            // Muted rather than stopped; the start of the next play on this player lifts the mute
            // again.
            if (current())
                player->setMuted(true);
        });
    }
}

}
