/*
 * Turns the moves, turns, sounds and deaths of battle stacks into timed steps and queues them in
 * an AnimationTree, which runSync then plays. A handle stands for one stack and its sprite: it
 * works out durations, then queues callbacks and property animations through the sequencer, which
 * writes a trace line and passes them to the tree. Groups opened with beginParallel or
 * beginSequental shape the tree until endGroup closes them. Queued callbacks hold a pointer to
 * their handle, so the handle has to live until they have run.
 */
#include "AnimationSequencer.hpp"

#include "AnimationTree.hpp"
#include "BattleStackSpriteItem.hpp"
#include "IMusicBox.hpp"
#include "Logger.hpp"

#include "Battle/BattlePosition.hpp"
#include "Battle/BattleStack.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <map>
#include <string>

namespace Zarovia::Gui {

namespace {

using Handle = AnimationSequencer::AnimationSequencerHandle;

// One past the last real category, 7, so it has no entry in the suffix and minimum time tables.
constexpr int s_noSound = 8;

// Sound category of a frame group; a group missing here has no sound.
const std::map<int, int>& groupCategory()
{
    // Several groups share a category: the three attack directions sound alike, as do the three
    // shooting ones, and Turn uses the sound of Moving.
    static const std::map<int, int> table{
        {AnimationSequencer::Moving, 0},
        {AnimationSequencer::Hit, 1},
        {AnimationSequencer::Defend, 2},
        {AnimationSequencer::Death, 3},
        {AnimationSequencer::Turn, 0},
        {AnimationSequencer::AttackUp, 4},
        {AnimationSequencer::AttackStraight, 4},
        {AnimationSequencer::AttackDown, 4},
        {AnimationSequencer::ShootUp, 5},
        {AnimationSequencer::ShootStraight, 5},
        {AnimationSequencer::ShootDown, 5},
        {AnimationSequencer::StartMoving, 6},
        {AnimationSequencer::StopMoving, 7},
    };
    return table;
}

// The file-name suffix of a sound category.
const std::map<int, std::string>& categorySuffix()
{
    // playEffect reads this table and the one with the shortest times through at(), which throws
    // on a missing key, so a new category needs a row in both.
    static const std::map<int, std::string> table{
        {0, "move"}, {1, "wnce"}, {2, "dfnd"}, {3, "kill"}, {4, "attk"}, {5, "shot"}, {6, "ext1"}, {7, "ext2"}};
    return table;
}

// The shortest play time of a category's sound.
const std::map<int, int>& categoryMinSoundMs()
{
    static const std::map<int, int> table{{0, 200}, {1, 200}, {2, 200}, {3, 300}, {4, 200}, {5, 200}, {6, 200}, {7, 200}};
    return table;
}

// These transitions may shrink to a duration of 0, which leaves them out; other groups keep at
// least 1 ms.
bool isSkippable(int group)
{
    return group == AnimationSequencer::Turn || group == AnimationSequencer::StartMoving
        || group == AnimationSequencer::StopMoving;
}

QString pointText(QPointF point)
{
    return QString::number(point.x()) + "," + QString::number(point.y());
}

QString valueText(const QVariant& value)
{
    // QVariant has no text conversion for a QPointF and would give an empty string in the trace.
    if (value.userType() == QMetaType::QPointF)
        return pointText(value.toPointF());
    return value.toString();
}

}

// ---- handle ----

Handle::AnimationSequencerHandle(AnimationSequencer* sequencer, BattleStackSpriteItem* sprite, const Core::BattleStack* stack)
    : m_sequencer(sequencer)
    , m_sprite(sprite)
    , m_stack(stack)
    , m_mirrored(sprite && sprite->isMirroredHor())
{ }

// Used for trace labels only: the sprite's object name, else the id of the library unit, else a
// fixed word.
QString Handle::name() const
{
    if (m_sprite && !m_sprite->objectName().isEmpty())
        return m_sprite->objectName();
    return m_stack && m_stack->library ? QString::fromStdString(m_stack->library->id) : QStringLiteral("stack");
}

// Scales the cycle time of the group's frames by the sequencer's percentage. With no sprite or no
// frames the base is 1000 ms, so 50 percent gives 500.
int Handle::animDuration(int group) const
{
    const ISpritePtr                 sprite   = m_sprite ? m_sprite->getSprite() : nullptr;
    const ISprite::SpriteSequencePtr sequence = sprite ? sprite->getFramesForGroup(group) : nullptr;
    const int64_t                    base     = sequence ? sequence->m_params.m_animationCycleDuration : 1000;
    const int64_t                    duration = m_sequencer->timePercent(group) * base / 100;
    // At 1 percent, a base of 1000 gives 10 ms: a Turn becomes 0 and is left out, while a Hit
    // keeps its 10.
    if (isSkippable(group) && duration <= 19)
        return 0;
    return static_cast<int>(std::max<int64_t>(duration, 1));
}

SpriteItem::AnimGroupSettings Handle::makeAnimSettings(int group) const
{
    SpriteItem::AnimGroupSettings settings;
    settings.group               = group;
    settings.durationMs          = animDuration(group);
    // Moving begins at frame 2, the other groups at frame 0.
    settings.startFrame          = group == AnimationSequencer::Moving ? 2 : 0;
    // The value -1 stands for no hold; queueAnimSettings mentions a hold only from frame 0
    // upwards.
    settings.pauseAtFrame        = -1;
    settings.pauseDurationFrames = -1;
    // Only walking and standing repeat; other groups play once.
    settings.loop                = group == AnimationSequencer::Moving || group == AnimationSequencer::Standing;
    settings.reverse             = false;
    return settings;
}

void Handle::apply(const SpriteItem::AnimGroupSettings& settings)
{
    // A duration of 0 comes from a skipped transition; the sprite then keeps the group it is
    // showing.
    if (m_sprite && settings.durationMs > 0)
        m_sprite->setAnimGroup(settings);
}

// Takes effect at once, so the queueing methods wrap it in a callback. The duration is worked out
// at the time of this call, not when the step was queued.
void Handle::changeAnim(int group, bool reverse)
{
    SpriteItem::AnimGroupSettings settings = makeAnimSettings(group);
    settings.reverse                       = reverse;
    apply(settings);
}

void Handle::playEffect(int group, int soundMs)
{
    // Without a music box, a library unit or a sound id there is nothing to play, and the call
    // does nothing.
    if (!m_sequencer->m_musicBox || !m_stack || !m_stack->library || m_stack->library->pres.soundId.empty())
        return;
    const Core::LibraryUnit::Presentation& pres     = m_stack->library->pres;
    const auto                             found    = groupCategory().find(group);
    int                                    category = found == groupCategory().end() ? s_noSound : found->second;
    // A unit without a shooting sound of its own uses its attack sound for shots.
    if (category == 5 && !pres.soundHasShoot)
        category = 4;
    // Sounds for setting off and stopping are played only for units marked as having them.
    if ((category == 6 || category == 7) && !pres.soundHasMovementStart)
        return;
    if (category == s_noSound)
        return;
    // A negative time means as long as the animation; 0 is kept and raised to the category's
    // minimum below.
    if (soundMs < 0)
        soundMs = animDuration(group);

    Sound::IMusicBox::EffectSettings settings;
    settings.resourceId = pres.soundId + categorySuffix().at(category);
    settings.preset     = Sound::IMusicBox::EffectSettings::Preset::None;
    // The movement sound loops to fill the whole walk, and its longer fades soften start and end.
    settings.loop       = category == 0;
    settings.fadeIn     = category == 0 ? 200 : 0;
    settings.fadeOut    = category == 0 ? 200 : 100;
    // Keeps quick animations audible: at 120 ms a Hit still sounds for 200 ms and a Death for 300.
    settings.duration   = std::max(soundMs, categoryMinSoundMs().at(category));
    settings.delay      = 0;
    // effectPrepare may return nothing, in which case the effect stays silent.
    if (const auto sound = m_sequencer->m_musicBox->effectPrepare(settings))
        sound->play();
}

void Handle::queueChangeAnim(int group, int ms, bool reverse)
{
    // A negative time stands for the group's own duration, taken now, at queueing.
    if (ms < 0)
        ms = animDuration(group);
    m_sequencer->addCallback([this, group, reverse] { changeAnim(group, reverse); }, ms,
        name() + " anim " + AnimationSequencer::groupName(group) + (reverse ? " reverse" : ""));
}

// Queues nothing and returns false when the sprite has no frames for the group, so the caller can
// tell that the step was left out.
bool Handle::queueChangeAnimIfExists(int group)
{
    const ISpritePtr sprite = m_sprite ? m_sprite->getSprite() : nullptr;
    if (!sprite || !sprite->getFramesForGroup(group))
        return false;
    queueChangeAnim(group, animDuration(group), false);
    return true;
}

void Handle::queuePlayEffect(int group, int soundMs, int pauseMs)
{
    // Unlike in playEffect, a negative sound time does not mean a default here: nothing is queued,
    // not even the pause.
    if (soundMs <= 0)
        return;
    if (pauseMs < 0)
        pauseMs = animDuration(group);
    m_sequencer->addCallback([this, group, soundMs] { playEffect(group, soundMs); }, pauseMs,
        name() + " sound " + AnimationSequencer::groupName(group) + " " + QString::number(soundMs));
}

void Handle::queueAnimSettings(const SpriteItem::AnimGroupSettings& settings, int ms)
{
    QString label = name() + " anim " + AnimationSequencer::groupName(settings.group) + " as "
        + QString::number(settings.durationMs) + (settings.reverse ? " reverse" : "");
    if (settings.pauseAtFrame >= 0)
        label += " hold " + QString::number(settings.pauseAtFrame) + " for " + QString::number(settings.pauseDurationFrames);
    m_sequencer->addCallback([this, settings] { apply(settings); }, ms, label);
}

// An animated turn has three steps: Turn forwards, the flip of the picture, Turn backwards. The
// flip sits in the middle so that it happens at the end of the turning frames. Without animation
// only the flip is queued.
void Handle::addTurning(bool animated, bool facingRight)
{
    const int turn = animDuration(AnimationSequencer::Turn);
    if (animated)
        queueChangeAnim(AnimationSequencer::Turn, turn, false);
    m_sequencer->addCallback(
        [this, facingRight] {
            // A mirrored sprite looks left, hence the negation.
            if (m_sprite)
                m_sprite->setMirrorHor(!facingRight);
        },
        1, name() + " mirror " + (facingRight ? "0" : "1"));
    if (animated) {
        SpriteItem::AnimGroupSettings back = makeAnimSettings(AnimationSequencer::Turn);
        back.durationMs                    = turn;
        back.loop                          = false;
        // The same frames played backwards bring the sprite out of the turn, now facing the other
        // way.
        back.reverse                       = true;
        queueAnimSettings(back, turn);
    }
}

bool Handle::turnTowards(Core::BattlePosition from, Core::BattlePosition to, bool animated)
{
    const int64_t a = from.doubledColumn();
    const int64_t b = to.doubledColumn();
    // Nothing to do if both lie in the same column or the stack already looks that way. From 4 to
    // 8, a >= b is false, so an unmirrored stack stays as it is and a mirrored one turns right.
    if (a == b || (a >= b) == m_mirrored)
        return false;
    addTurning(animated, a < b);
    // Changed while queueing, before the sprite itself flips, so that the next queued turn is
    // judged by the direction the stack will have by then.
    m_mirrored = a >= b;
    return true;
}

bool Handle::turnTo(bool mirrored, bool animated)
{
    if (mirrored == m_mirrored) {
        // Even without a turn, the time of one Turn animation is queued as a pause; turnTowards
        // queues nothing in that case.
        m_sequencer->pause(animDuration(AnimationSequencer::Turn));
        return false;
    }
    addTurning(animated, !mirrored);
    m_mirrored = mirrored;
    return true;
}

bool Handle::turnToDefault(bool animated)
{
    // A stack whose sight is tl looks left by default; without a stack the default is unmirrored.
    const bool defaultMirrored = m_stack && m_stack->pos.getSight() == Core::BattlePositionExtended::Sight::tl;
    if (defaultMirrored == m_mirrored)
        return false;
    addTurning(animated, !defaultMirrored);
    // The turn leaves the sprite in the Turn group, so Standing is queued after it.
    m_sequencer->addCallback([this] { changeAnim(AnimationSequencer::Standing, false); }, 1, name() + " anim Standing");
    return true;
}

void Handle::addPosAnimation(int ms, QPointF point)
{
    m_sequencer->addPropertyAnimation(m_sprite, ms, "pos", point);
}

void Handle::addPosTeleport(QPointF point)
{
    // Sets the position in one callback instead of gliding there as addPosAnimation does.
    m_sequencer->addCallback(
        [this, point] {
            if (m_sprite)
                m_sprite->setPos(point);
        },
        1, name() + " teleport " + pointText(point));
}

void Handle::addPropertyAnimation(int ms, const QByteArray& property, const QVariant& value)
{
    m_sequencer->addPropertyAnimation(m_sprite, ms, property, value);
}

void Handle::queueDeath(bool fadeOut)
{
    // Items with a higher zValue are painted over this one from now on. The Death animation itself
    // is not queued here; only its duration is used, so that the fade lasts as long.
    addPropertyAnimation(1, "zValue", 1.0);
    if (fadeOut)
        addPropertyAnimation(animDuration(AnimationSequencer::Death), "opacity", 0.0);
}

// ---- sequencer ----

AnimationSequencer::AnimationSequencer(const IAppSettings::Battle& settings, Sound::IMusicBox* musicBox)
    : m_settings(settings)
    , m_musicBox(musicBox)
    , m_tree(std::make_unique<AnimationTree>())
{ }

// Defined here, where AnimationTree is a complete type, because the owning pointer needs that to
// delete it.
AnimationSequencer::~AnimationSequencer() = default;

Handle& AnimationSequencer::addHandle(BattleStackSpriteItem* sprite, const Core::BattleStack* stack)
{
    // Queued callbacks capture the handle's address, so the container must not move its elements
    // when it grows.
    return m_handles.emplace_back(this, sprite, stack);
}

void AnimationSequencer::trace(const QString& line) const
{
    // Asks for the level first, so the line is put together only when debug output is on. Each
    // open group indents it by two blanks.
    if (Kestrum::Logger::IsLogLevelEnabled(Kestrum::LogLevel::Debug))
        Kestrum::Logger(Kestrum::LogLevel::Debug)
            << "animation: " << QString(2 * m_depth, ' ').toStdString() << line.toStdString();
}

void AnimationSequencer::addCallback(std::function<void()> callback, int ms, const QString& label)
{
    trace(label + " " + QString::number(ms));
    m_tree->addCallback(std::move(callback), ms);
}

void AnimationSequencer::addPropertyAnimation(QObject* object, int ms, const QByteArray& property, const QVariant& value)
{
    // Without an object no step is queued and no time passes for it; handles without a sprite rely
    // on this.
    if (!object)
        return;
    trace(object->objectName() + " " + QString::fromLatin1(property) + " " + valueText(value) + " " + QString::number(ms));
    m_tree->addPropertyAnimation(object, ms, property, value);
}

void AnimationSequencer::beginParallel()
{
    // Traced before the depth grows, so the heading stands at the level of the enclosing group and
    // its steps one level deeper.
    trace("parallel");
    ++m_depth;
    m_tree->beginParallel();
}

void AnimationSequencer::beginSequental()
{
    trace("sequence");
    ++m_depth;
    m_tree->beginSequental();
}

void AnimationSequencer::endGroup()
{
    // The depth only serves the trace indentation and must not go negative, as it sets the number
    // of blanks. The tree is told of the end in either case.
    if (m_depth > 0)
        --m_depth;
    m_tree->endGroup();
}

void AnimationSequencer::pause(int ms)
{
    // Only pauses above 0 are traced, but the tree receives each value.
    if (ms > 0)
        trace("pause " + QString::number(ms));
    m_tree->pause(ms);
}

void AnimationSequencer::runSync(bool excludeUserInput)
{
    trace("run");
    m_tree->runSync(excludeUserInput);
}

// Movement groups follow the walking setting, and the fighting groups, with 17 to 19 among them,
// follow the other one.
int AnimationSequencer::timePercent(int group) const
{
    int percent = 0;
    switch (group) {
        case Moving:
        case Turn:
        case StartMoving:
        case StopMoving: percent = m_settings.walkTimePercent; break;
        case Hit:
        case Defend:
        case Death:
        case AttackUp:
        case AttackStraight:
        case AttackDown:
        case ShootUp:
        case ShootStraight:
        case ShootDown:
        case 17:
        case 18:
        case 19: percent = m_settings.otherTimePercent; break;
        // Returns at once, so Standing, Idle and unlisted groups run at their normal pace even
        // while sped up.
        default: return 100;
    }
    // The speed-up is a percentage of the percentage: 80 with a setting of 50 gives 40.
    if (m_speedUp)
        percent = percent * m_settings.shiftSpeedupPercent / 100;
    // Integer division can reach 0, as 1 * 50 / 100 does, so the result is kept at 1 or more.
    return std::max(percent, 1);
}

// Groups without a name here, such as 17, appear in the trace as their number.
QString AnimationSequencer::groupName(int group)
{
    switch (group) {
        case Moving: return QStringLiteral("Moving");
        case Idle: return QStringLiteral("Idle");
        case Standing: return QStringLiteral("Standing");
        case Hit: return QStringLiteral("Hit");
        case Defend: return QStringLiteral("Defend");
        case Death: return QStringLiteral("Death");
        case Turn: return QStringLiteral("Turn");
        case AttackUp: return QStringLiteral("AttackUp");
        case AttackStraight: return QStringLiteral("AttackStraight");
        case AttackDown: return QStringLiteral("AttackDown");
        case ShootUp: return QStringLiteral("ShootUp");
        case ShootStraight: return QStringLiteral("ShootStraight");
        case ShootDown: return QStringLiteral("ShootDown");
        case StartMoving: return QStringLiteral("StartMoving");
        case StopMoving: return QStringLiteral("StopMoving");
        default: return QString::number(group);
    }
}

}
