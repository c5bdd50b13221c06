#pragma once

#include "IAppSettings.hpp"
#include "SpriteItem.hpp"
#include "ZRGuiBattleExport.hpp"

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <deque>
#include <functional>
#include <memory>

class QObject;

namespace Zarovia::Core {
struct BattleStack;
struct BattlePosition;
}

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

class AnimationTree;
class BattleStackSpriteItem;

// Builds the animation of one battle event as a tree of timed steps and plays it synchronously.
// Every stack sprite taking part gets a handle that queues its frame-group changes, sounds, turns
// and moves; durations come from the sprite's own groups and the battle speed settings. Every
// queued step is also written to the log at debug level ("animation: ..."), indented by nesting,
// naming its sprite by the object name (the unit id when a handle's sprite has none).
class ZRGUIBATTLE_EXPORT AnimationSequencer {
public:
    // Frame groups of a battle sprite.
    enum BattleAnimation
    {
        Moving         = 0,
        Idle           = 1,
        Standing       = 2,
        Hit            = 3,
        Defend         = 4,
        Death          = 5,
        Turn           = 7,
        AttackUp       = 11,
        AttackStraight = 12,
        AttackDown     = 13,
        ShootUp        = 14,
        ShootStraight  = 15,
        ShootDown      = 16,
        StartMoving    = 20,
        StopMoving     = 21,
    };

    class ZRGUIBATTLE_EXPORT AnimationSequencerHandle {
    public:
        AnimationSequencerHandle(AnimationSequencer* sequencer, BattleStackSpriteItem* sprite, const Core::BattleStack* stack);

        // Milliseconds of a group at the current settings; 0 means a skipped turn, start or stop.
        int                           animDuration(int group) const;
        SpriteItem::AnimGroupSettings makeAnimSettings(int group) const;
        // Applied at once, when the group's duration is above 0.
        void changeAnim(int group, bool reverse);
        // The unit's sound of the group; a negative time is the group's duration.
        void playEffect(int group, int soundMs);

        // Queued steps, at the tree's current position.
        void queueChangeAnim(int group, int ms = -1, bool reverse = false);
        // False, and nothing queued, when the sprite lacks the group.
        bool queueChangeAnimIfExists(int group);
        void queuePlayEffect(int group, int soundMs, int pauseMs);
        // Plays the turn group forwards, flips the sprite, plays the turn group backwards.
        void addTurning(bool animated, bool facingRight);
        // Each returns whether a turn was queued.
        bool turnTowards(Core::BattlePosition from, Core::BattlePosition to, bool animated);
        bool turnTo(bool mirrored, bool animated);
        bool turnToDefault(bool animated);
        void addPosAnimation(int ms, QPointF point);
        void addPosTeleport(QPointF point);
        void addPropertyAnimation(int ms, const QByteArray& property, const QVariant& value);
        void queueDeath(bool fadeOut);
        // A step of ms that puts the sprite into the group settings when it starts (when their
        // duration is above 0).
        void queueAnimSettings(const SpriteItem::AnimGroupSettings& settings, int ms);

        BattleStackSpriteItem*   sprite() const { return m_sprite; }
        const Core::BattleStack* stack() const { return m_stack; }
        bool                     isMirrored() const { return m_mirrored; }

    private:
        void    apply(const SpriteItem::AnimGroupSettings& settings);
        QString name() const;

        AnimationSequencer*      m_sequencer;
        BattleStackSpriteItem*   m_sprite;
        const Core::BattleStack* m_stack;
        bool                     m_mirrored = false;
    };

    AnimationSequencer(const IAppSettings::Battle& settings, Sound::IMusicBox* musicBox);
    ~AnimationSequencer();
    AnimationSequencer(const AnimationSequencer&)            = delete;
    AnimationSequencer& operator=(const AnimationSequencer&) = delete;

    void setSpeedUp(bool speedUp) { m_speedUp = speedUp; }
    bool isSpeedUp() const { return m_speedUp; }

    // The handle stays valid for the sequencer's life.
    AnimationSequencerHandle& addHandle(BattleStackSpriteItem* sprite, const Core::BattleStack* stack);

    // The label names the step in the log.
    void addCallback(std::function<void()> callback, int ms, const QString& label = QStringLiteral("callback"));
    void addPropertyAnimation(QObject* object, int ms, const QByteArray& property, const QVariant& value);
    void beginParallel();
    void beginSequental();
    void endGroup();
    void pause(int ms);
    void runSync(bool excludeUserInput);

    // The speed setting of a group in percent, speed-up included; at least 1.
    int timePercent(int group) const;

    const IAppSettings::Battle& settings() const { return m_settings; }
    // The group's name ("Moving", ...) or its number.
    static QString groupName(int group);

private:
    void trace(const QString& line) const;

    std::deque<AnimationSequencerHandle> m_handles;
    IAppSettings::Battle                 m_settings;
    Sound::IMusicBox*                    m_musicBox;
    std::unique_ptr<AnimationTree>       m_tree;
    bool                                 m_speedUp = false;
    int                                  m_depth   = 0;
};

}
