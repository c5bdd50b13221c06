/*
 * Tests the music box without listening to it: the sound files hold plain text, and the checks
 * look at file names, volumes, mute flags, playlists and pools. The fixture writes a small mod
 * folder, builds a resource library from it and gives the box a scripted random source, so preset
 * draws are predictable. An access struct, a friend of the box, exposes its private players and
 * its schedule calculation. Most checks read state right after a call; the test of timed plays
 * lets the event loop run so that the timers fire.
 */
#include "MusicBox.hpp"

#include "QtTestUtils.hpp"

#include "IRandomGenerator.hpp"
#include "ResourceLibraryFactory.hpp"
#include "TestUtils.hpp"

#include <QEventLoop>
#include <QMediaPlayer>
#include <QMediaPlaylist>
#include <QPropertyAnimation>
#include <QSoundEffect>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <stdexcept>

namespace Zarovia::Sound {

// Reads the box's players and schedule.
struct MusicBoxTestAccess {
    static QString track(const MusicBox& box)
    {
        // Gives an empty string unless the playlist holds exactly one entry, so a play that
        // appended its track instead of replacing the old one would fail the name checks.
        return box.m_playlist->mediaCount() == 1 ? QUrl(box.m_playlist->media(0).request().url()).fileName() : QString();
    }
    static QMediaPlaylist::PlaybackMode mode(const MusicBox& box) { return box.m_playlist->playbackMode(); }
    static int                          playerVolume(const MusicBox& box) { return box.m_playerVolume; }
    static QList<QSoundEffect*>         players(const MusicBox& box, const std::string& id)
    {
        // Uses find, because operator[] would create a pool and spoil the pool count.
        const auto it = box.m_effectPools.find(id);
        return it == box.m_effectPools.end() ? QList<QSoundEffect*>() : it->second.m_players;
    }
    static size_t           poolCount(const MusicBox& box) { return box.m_effectPools.size(); }
    static std::vector<int> schedule(const IMusicBox::EffectSettings& settings)
    {
        // Flattened in the order start, fade-out start, fade-out length, mute, so a whole schedule
        // can be compared with one list.
        const auto s = MusicBox::effectSchedule(settings);
        return {s.start, s.fadeOutAt, s.fadeOutFor, s.muteAt};
    }
};

}

using namespace Zarovia;
using Sound::IMusicBox;
using Sound::MusicBox;
using Access = Sound::MusicBoxTestAccess;
using Zarovia::Testing::LogCapture;
using Zarovia::Testing::TempDir;

using Zarovia::Testing::spinUntil;

namespace {

// Hands out scripted small draws and records their bounds.
class ScriptedRandom : public Core::IRandomGenerator {
public:
    std::deque<uint8_t> m_draws;
    std::vector<int>    m_bounds;

    uint8_t genSmall(uint8_t max) override
    {
        // Recorded before the check for an empty script, so the bounds list includes a draw that
        // then throws. The scripted value is returned as it is, not limited to max.
        m_bounds.push_back(max);
        if (m_draws.empty())
            throw std::runtime_error("no scripted draw left");
        const uint8_t value = m_draws.front();
        m_draws.pop_front();
        return value;
    }

    void                  setSeed(uint64_t) override { }
    uint64_t              getSeed() const override { return 0; }
    void                  makeNewSeed() override { }
    std::vector<uint64_t> reservedList() override { return {}; }
    void                  reservedHook() override { }
    // The other draw methods throw, so a test fails if the box starts to draw in another way.
    uint64_t              gen(uint64_t) override { throw std::runtime_error("unexpected draw"); }
    uint64_t              genSum(uint64_t) override { throw std::runtime_error("unexpected draw"); }
    std::vector<uint64_t> genSequence(uint64_t, uint64_t) override { throw std::runtime_error("unexpected draw"); }
    uint64_t              genSumSmall(uint64_t, uint8_t) override { throw std::runtime_error("unexpected draw"); }
    std::vector<uint8_t>  genSequenceSmall(uint64_t, uint8_t) override { throw std::runtime_error("unexpected draw"); }
};

class MusicBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto pack = m_dir / "sounds.zrmod";
        std::filesystem::create_directories(pack);
        // The gaps are deliberate parts of the tests: combat02, battle03 and losecombat have no
        // file, so ids that resolve but cannot be found are covered too.
        for (const char* name :
            {"mainmenu.mp3", "combat01.mp3", "combat04.mp3", "win battle.mp3", "button.wav", "battle00.wav", "battle07.wav"})
            std::ofstream(pack / name) << "not really audio";
        Core::ResourceLibraryFactory factory;
        // The folder must be filled and scanned before create can find the mod by its name, which
        // is the folder name without its extension.
        factory.scanForMods(m_dir.path());
        m_library = factory.create({"sounds"});
        m_box     = std::make_unique<MusicBox>(m_rng, m_library.get());
    }

    // Searches all descendants, so it counts music fades, which belong to the box, as well as
    // effect fades, which belong to the players.
    int fades() const { return int(m_box->findChildren<QPropertyAnimation*>().size()); }

    TempDir                                       m_dir;
    std::shared_ptr<ScriptedRandom>               m_rng = std::make_shared<ScriptedRandom>();
    std::shared_ptr<const Core::IResourceLibrary> m_library;
    // Declared last and so destroyed first, while the library it points to still exists.
    std::unique_ptr<MusicBox>                     m_box;
};

using MusicPreset  = IMusicBox::MusicSettings::Preset;
using EffectPreset = IMusicBox::EffectSettings::Preset;

}

TEST_F(MusicBoxTest, MusicPresetsDrawsAndUnknownIdsKeepTheTrack)
{
    // Used in order by the three Combat plays: 0 gives combat01, 3 gives combat04, and 1 gives
    // combat02, which has no file.
    m_rng->m_draws = {0, 3, 1};
    m_box->musicPlay(IMusicBox::MusicSettings(MusicPreset::Combat));
    EXPECT_EQ(Access::track(*m_box), "combat01.mp3");
    EXPECT_EQ(Access::mode(*m_box), QMediaPlaylist::Loop);
    // The 500 ms have no effect on music; this acts as a second play and takes a new draw.
    m_box->musicPrepare(IMusicBox::MusicSettings(MusicPreset::Combat))->playFor(500);
    EXPECT_EQ(Access::track(*m_box), "combat04.mp3");

    IMusicBox::MusicSettings win(MusicPreset::Win);
    win.loop = false;
    m_box->musicPrepare(win)->play();
    EXPECT_EQ(Access::track(*m_box), "win battle.mp3");
    EXPECT_EQ(Access::mode(*m_box), QMediaPlaylist::CurrentItemOnce);
    // One fade per successful play; they are all still there because no event loop has run to
    // finish them.
    EXPECT_EQ(fades(), 3);

    // A drawn track that no pack holds, an unknown id and the preset None change nothing.
    m_box->musicPlay(IMusicBox::MusicSettings(MusicPreset::Combat));
    IMusicBox::MusicSettings unknown(MusicPreset::MainMenu);
    // The explicit id hides the MainMenu preset; when its file is missing, the preset is not tried
    // as a fallback, although mainmenu.mp3 exists.
    unknown.resourceId = "nosuch";
    m_box->musicPlay(unknown);
    m_box->musicPlay(IMusicBox::MusicSettings(MusicPreset::None));
    m_box->musicPlay(IMusicBox::MusicSettings(MusicPreset::Lose));
    EXPECT_EQ(Access::track(*m_box), "win battle.mp3");
    EXPECT_EQ(Access::mode(*m_box), QMediaPlaylist::CurrentItemOnce);
    EXPECT_EQ(fades(), 3);
    // Three entries for three Combat plays: the draw comes before the file check, and the other
    // presets and the explicit id draw nothing.
    EXPECT_EQ(m_rng->m_bounds, (std::vector<int>{3, 3, 3}));

    m_box->musicPlay(IMusicBox::MusicSettings(MusicPreset::MainMenu));
    EXPECT_EQ(Access::track(*m_box), "mainmenu.mp3");
}

TEST_F(MusicBoxTest, EffectPoolsHoldThreePlayersAndRotate)
{
    IMusicBox::EffectSettings fading;
    fading.preset = EffectPreset::Button;
    // With a fade-in the volume is set to 0 within the call, and without one to the full volume,
    // so the volume shows which kind of play a player served last.
    fading.fadeIn = 50;
    for (int i = 0; i < 3; ++i)
        m_box->effectPlay(fading);
    const auto players = Access::players(*m_box, "button");
    ASSERT_EQ(players.size(), 3);
    for (auto* player : players) {
        EXPECT_EQ(player->volume(), 0.0);
        EXPECT_EQ(player->source().fileName(), "button.wav");
    }

    IMusicBox::EffectSettings plain;
    // The same id the Button preset resolves to, so both kinds of play share one pool.
    plain.resourceId = "button";
    plain.loop       = true;
    m_box->effectPrepare(plain)->play(); // the fourth play takes the first player
    // Compares the pointers: the full pool reuses its players and does not create a fourth.
    EXPECT_EQ(Access::players(*m_box, "button"), players);
    EXPECT_EQ(players[0]->volume(), 1.0);
    EXPECT_EQ(players[0]->loopCount(), int(QSoundEffect::Infinite));
    EXPECT_EQ(players[1]->volume(), 0.0);
    m_box->effectPlay(plain); // the fifth the second
    EXPECT_EQ(players[1]->volume(), 1.0);
    EXPECT_EQ(players[2]->volume(), 0.0);

    // Battle effects draw among eight ids, each with a pool of its own; missing ids make no pool.
    m_rng->m_draws = {0, 7, 3};
    IMusicBox::EffectSettings battle;
    battle.preset = EffectPreset::Battle;
    for (int i = 0; i < 3; ++i)
        m_box->effectPlay(battle);
    EXPECT_EQ(m_rng->m_bounds, (std::vector<int>{7, 7, 7}));
    EXPECT_EQ(Access::players(*m_box, "battle00").size(), 1);
    EXPECT_EQ(Access::players(*m_box, "battle07").size(), 1);
    // No id and preset None: the call returns without a draw, so the empty script does not throw.
    // The three pools are button, battle00 and battle07.
    m_box->effectPlay(IMusicBox::EffectSettings{});
    EXPECT_EQ(Access::poolCount(*m_box), 3u);
}

TEST(MusicBoxSchedule, StartFadeOutAndMuteTimes)
{
    struct Case {
        int              delay, duration, fadeOut;
        std::vector<int> expected; // start, fade-out start, fade-out time, mute
    };
    // In the fourth row the start is 1, so the end is 3001 and the default fade-out of 100 begins
    // at 2901. In the last row the end is 51 and a fade-out of 51 begins at exactly 0, the
    // earliest time allowed.
    const Case cases[] = {
        {0, 0, 0, {1, -1, 0, -1}},
        {1, 0, 0, {1, -1, 0, -1}},
        {300, 0, 0, {300, -1, 0, -1}},
        {0, 3000, 0, {1, 2901, 100, 3001}},
        {300, 3000, 500, {300, 2800, 500, 3300}},
        {0, 50, 200, {1, -1, 200, 51}}, // a fade-out longer than the whole play is left out
        {0, 50, 51, {1, 0, 51, 51}},
    };
    for (const auto& c : cases) {
        IMusicBox::EffectSettings settings;
        settings.delay    = c.delay;
        settings.duration = c.duration;
        settings.fadeOut  = c.fadeOut;
        EXPECT_EQ(Access::schedule(settings), c.expected) << c.delay << " " << c.duration << " " << c.fadeOut;
    }
}

TEST_F(MusicBoxTest, TimedPlaysMuteAndAReusedPlayerStartsUnmuted)
{
    IMusicBox::EffectSettings button;
    button.resourceId   = "button";
    const auto resource = m_box->effectPrepare(button);
    // Each play takes a new player and is muted at 1 + 5 = 6 ms. The default fade-out of 100 ms
    // does not fit, so only the mute is scheduled.
    for (int i = 0; i < 3; ++i)
        resource->playFor(5);
    const auto players = Access::players(*m_box, "button");
    ASSERT_EQ(players.size(), 3);
    EXPECT_FALSE(players[0]->isMuted()); // nothing starts within the call
    ASSERT_TRUE(spinUntil([&] { return players[0]->isMuted() && players[1]->isMuted() && players[2]->isMuted(); }));

    // All three players exist, so the rotation returns to index 0. Its mute flag can clear only
    // through the start timer of this play.
    resource->play(); // the first player again, untimed
    ASSERT_TRUE(spinUntil([&] { return !players[0]->isMuted(); }));

    // The second player is reused while its timed play (muted at 31 ms) is pending; that mute
    // must not cut the new play short. The third player's mute at 81 ms marks the time.
    resource->playFor(30);
    resource->playFor(80);
    // The rotation now stands at index 2, so these two untimed plays take players 0 and 1. The
    // second gives player 1 a new serial, and its pending mute finds that it is out of date.
    resource->play();
    resource->play();
    // Player 2 is still muted from the 5 ms play. Without waiting for its start first, the next
    // wait would succeed at once and prove nothing about the later mute.
    ASSERT_TRUE(spinUntil([&] { return !players[2]->isMuted(); }));
    ASSERT_TRUE(spinUntil([&] { return players[2]->isMuted(); }));
    EXPECT_FALSE(players[1]->isMuted());
}

TEST_F(MusicBoxTest, VolumeConversionAndLog)
{
    EXPECT_EQ(m_box->getMusicVolume(), 100);
    EXPECT_EQ(m_box->getEffectsVolume(), 100);
    EXPECT_EQ(Access::playerVolume(*m_box), 100);

    LogCapture log;
    struct Case {
        int percent, playerVolume;
    };
    // 1 percent converts to a value that truncates to 0 and is raised to 1, while 0 stays silent;
    // 50 percent lands at 15 because of the logarithmic scale.
    for (const auto& c : {Case{1, 1}, Case{0, 0}, Case{50, 15}, Case{100, 100}}) {
        m_box->setMusicVolume(c.percent);
        EXPECT_EQ(m_box->getMusicVolume(), c.percent);
        EXPECT_EQ(Access::playerVolume(*m_box), c.playerVolume) << c.percent;
        EXPECT_TRUE(log.contains(5, "setMusicVolume=" + std::to_string(c.percent) + " / " + std::to_string(c.playerVolume)));
    }

    m_box->setEffectsVolume(100);
    EXPECT_EQ(m_box->getEffectsVolume(), 100);
    EXPECT_TRUE(log.contains(5, "setEffectsVolume=100 / 100"));

    // The effects volume applies from the next play on.
    m_box->setEffectsVolume(0);
    IMusicBox::EffectSettings button;
    button.preset = EffectPreset::Button;
    m_box->effectPlay(button);
    // Needs no event loop: without a fade-in, effectPlay sets the volume before it schedules the
    // start.
    EXPECT_EQ(Access::players(*m_box, "button").value(0)->volume(), 0.0);
}
