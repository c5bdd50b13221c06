// The field item's animations of the battle's events; each plays before its notification returns.

#include "BattleFieldItem.hpp"

#include "AnimationSequencer.hpp"
#include "BattleControlPlan.hpp"
#include "BattleStackSpriteItem.hpp"
#include "GuiSpell.hpp"
#include "IMusicBox.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"
#include "SpriteItem.hpp"

#include "Battle/BattleStack.hpp"
#include "Records/LibrarySpell.hpp"
#include "Records/LibraryUnit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Zarovia::Gui {

namespace {

using Handle   = AnimationSequencer::AnimationSequencerHandle;
using Sight    = Core::BattlePositionExtended::Sight;
using Physical = Core::IBattleNotify::AffectedPhysical;

// The extra targets in their order, then the main target when it has a stack.
std::vector<const Physical::Target*> allTargets(const Physical& affected)
{
    // The result points into the caller's record and is good only while that lives. Because the
    // addresses are kept, beforeAttackMelee can recognise the main target by comparing pointers.
    // Targets without a stack are dropped, so callers may use target->stack unchecked.
    std::vector<const Physical::Target*> result;
    for (const Physical::Target& target : affected.extra)
        if (target.stack)
            result.push_back(&target);
    if (affected.mainTarget.stack)
        result.push_back(&affected.mainTarget);
    return result;
}

// The centre of a stack of that sight and size whose main cell is the given one.
QPointF placeCentre(Core::BattlePosition main, Sight sight, bool large)
{
    // A scratch position gives the place a stack would take there without touching the stack
    // itself. For a large stack the centre lies midway between its two cells, which is why sight
    // and size are needed as well as the cell.
    Core::BattlePositionExtended place;
    place.setSight(sight);
    place.setLarge(large);
    place.setMainPos(main);
    return BattleFieldItem::stackCentre(place);
}

// Judged by the direction the stack's position faces, not by the side it fights for.
bool isAttackerSight(const Core::BattleStack* stack)
{
    return stack->pos.getSight() == Sight::tr;
}

void stand(Handle& handle)
{
    handle.queueChangeAnim(AnimationSequencer::Standing, 1);
}

// The group for its own duration with its sound alongside.
void reaction(AnimationSequencer& sequencer, Handle& handle, int group, int soundMs)
{
    // Both entries sit in one parallel group, so the sound starts with the animation and whatever
    // is queued next waits for the group.
    sequencer.beginParallel();
    handle.queueChangeAnim(group);
    handle.queuePlayEffect(group, soundMs, 1);
    sequencer.endGroup();
}

// The cells of a position nearest to each other's: the front cell of each side first.
Core::BattlePosition frontCell(const Core::BattlePositionExtended& position, Sight sight)
{
    // Only a large stack with the given sight yields its secondary cell; otherwise the main cell
    // is returned. Asking with tr and then with tl therefore gives both cells of a large stack,
    // and the same cell twice for a small one.
    return position.isLarge() && position.getSight() == sight ? position.getSecondaryPos() : position.getMainPos();
}

// Sixteen steps, 0 up, 4 right, 8 down, 12 left; -1 for the same cell.
int shootingDirection(Core::BattlePosition from, Core::BattlePosition to)
{
    if (from == to)
        return -1;
    // Rows are doubled to stay in scale with the doubled columns. For dx = 6 and dy = -4 only the
    // last test holds (5 * 4 > 6), so s is 3 and the result is 3, a little above right. With dy =
    // 4 it is 8 - 3 = 5, with dx = -6 and dy = 4 it is 11, and with both negative it is 16 - 3 =
    // 13.
    const int dx = static_cast<int>(to.doubledColumn() - from.doubledColumn());
    const int dy = 2 * (to.y - from.y);
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    int       s  = 4;
    // The steepness is compared by whole-number products, so a vertical shot with ax = 0 needs no
    // division.
    if (ay > 5 * ax)
        s = 0;
    else if (2 * ay > 3 * ax)
        s = 1;
    else if (3 * ay > 2 * ax)
        s = 2;
    else if (5 * ay > ax)
        s = 3;
    if (dx >= 0 && dy >= 0)
        return 8 - s;
    if (dx > 0 && dy < 0)
        return s;
    if (dy > 0)
        return s + 8;
    // Straight up must stay 0; without the special case an almost vertical shot to the upper left
    // would give 16, outside the range.
    return s == 0 ? 0 : 16 - s;
}

}

// The item starts hidden and is entered in m_effectItems, so that showEffects and dropEffects can
// handle the whole batch together. The caller sets its position.
SpriteItemObj* BattleFieldItem::makeEffectItem(const ISpritePtr& sprite, int durationMs)
{
    auto* item = new SpriteItemObj(this);
    item->setObjectName(QStringLiteral("effect"));
    item->setVisible(false);
    item->setSprite(sprite);
    item->setAnimGroup({0, durationMs, 0, -1, -1, false, false});
    m_effectItems.append(item);
    return item;
}

void BattleFieldItem::showEffects()
{
    for (SpriteItemObj* item : m_effectItems)
        item->setVisible(true);
}

// Deletion is deferred to the event loop because this runs inside a sequencer callback. Clearing
// the list at once keeps a later showEffects from reaching items that are about to go.
void BattleFieldItem::dropEffects()
{
    for (SpriteItemObj* item : m_effectItems) {
        item->setVisible(false);
        item->deleteLater();
    }
    m_effectItems.clear();
}

// Runs while stack->pos still holds the starting place; the path lists the cells to enter, and its
// last one is the destination. The whole move is queued first and then played by runSync. Walking
// goes cell by cell, flying is one straight glide, and teleporting is one jump.
void BattleFieldItem::beforeMove(const Core::BattleStack* stack, const Core::BattlePositionPath& path)
{
    if (path.empty())
        return;
    StackInfo& entry = info(stack);
    // The lookup creates an entry for an unknown stack, and such an entry has no item to animate.
    if (!entry.item)
        return;
    entry.animated                      = true;
    const Core::BattlePosition start    = stack->pos.getMainPos();
    const Sight                sight    = stack->pos.getSight();
    const bool                 large    = stack->pos.isLarge();
    const bool                 fly      = stack->library && stack->library->traits.fly;
    const bool                 teleport = stack->library && stack->library->traits.teleport;
    const Core::BattlePosition dest     = path.back();
    entry.item->setCountVisible(false);

    const auto sequencer = makeSequencer();
    // The handle is a reference obtained from the sequencer, so the sequencer has to stay alive
    // until the run is over.
    Handle&    handle    = sequencer->addHandle(entry.item, stack);
    // Flyers and teleporters head straight for the destination and turn once; walkers turn inside
    // the loop, at the cells where their direction changes.
    if (fly || teleport)
        handle.turnTowards(start, dest, true);

    sequencer->beginParallel();
    // A sprite need not have this group. Without it nothing is queued, sound included, and the
    // move begins at once.
    if (handle.queueChangeAnimIfExists(AnimationSequencer::StartMoving))
        handle.queuePlayEffect(AnimationSequencer::StartMoving, handle.animDuration(AnimationSequencer::StartMoving), 1);
    sequencer->endGroup();

    const int n = static_cast<int>(path.size());
    if (teleport) {
        handle.addPosTeleport(placeCentre(dest, sight, large));
    } else if (fly) {
        handle.queueChangeAnim(AnimationSequencer::Moving, 1);
        // A flight takes a third of the walking time: with a Moving group of 600 ms and 4 cells it
        // lasts 800 ms, where walking takes 2400.
        const int flight = handle.animDuration(AnimationSequencer::Moving) * n / 3;
        handle.queuePlayEffect(AnimationSequencer::Moving, flight, 1);
        handle.addPosAnimation(flight, placeCentre(dest, sight, large));
        const int z = 100 * (dest.y + 1) + dest.x;
        // Higher values are drawn in front. A stack flying up the field keeps its old, higher
        // order until the flight is over, and one flying down gets the new order before it starts,
        // so in both cases it passes over those in between.
        if (entry.item->zValue() > z)
            handle.addPropertyAnimation(1, "zValue", z);
        else
            entry.item->setZValue(z);
    } else {
        handle.queueChangeAnim(AnimationSequencer::Moving, 1);
        const int step = handle.animDuration(AnimationSequencer::Moving);
        // One sound covers the whole walk: 4 cells at 600 ms each make 2400 ms.
        handle.queuePlayEffect(AnimationSequencer::Moving, step * n, 1);
        Core::BattlePosition previous = start;
        for (size_t i = 0; i < path.size(); ++i) {
            const Core::BattlePosition cell = path[i];
            // A turn interrupts the walk, so the Moving group has to be queued again before the
            // next step.
            if (handle.turnTowards(previous, cell, i == 0))
                handle.queueChangeAnim(AnimationSequencer::Moving, 1);
            // The 120 is 20 more than a standing stack's 100 per row. At column 5 of row 3 a
            // walker has 425 where a standing stack has 405, so it is drawn in front of the others
            // in its row, such as 414 at column 9 + 5.
            const int zFrom = 100 * previous.y + previous.x + 120;
            const int zTo   = 100 * cell.y + cell.x + 120;
            // A fall in drawing order is queued ahead of the step and a rise only after it.
            // Walking up from row 3 to row 2 thus lowers the value by about 100 before the sprite
            // moves.
            if (zFrom > zTo)
                handle.addPropertyAnimation(1, "zValue", zTo);
            handle.addPosAnimation(step, placeCentre(cell, sight, large));
            if (zFrom < zTo)
                handle.addPropertyAnimation(1, "zValue", zTo);
            previous = cell;
        }
    }
    // Takes away the walker's extra 20 and leaves the resting order that addSpriteForBattleStack
    // also uses.
    handle.addPropertyAnimation(1, "zValue", 100 * (dest.y + 1) + dest.x);

    sequencer->beginParallel();
    if (handle.queueChangeAnimIfExists(AnimationSequencer::StopMoving))
        handle.queuePlayEffect(AnimationSequencer::StopMoving, handle.animDuration(AnimationSequencer::StopMoving), 1);
    sequencer->endGroup();

    sequencer->runSync(false);
    // The sequencer has finished by now, so the group is changed directly and not queued.
    handle.changeAnim(AnimationSequencer::Standing, false);
    refreshStacks();
}

// Plays the blow and each target's reaction as parallel branches that line up by pauses alone.
// Without a main target's stack nothing plays, even when there are extra targets, since the
// direction of the blow comes from the main one.
void BattleFieldItem::beforeAttackMelee(const Core::BattleStack* stack, const AffectedPhysical& affected, bool)
{
    const std::vector<const Physical::Target*> targets = allTargets(affected);
    StackInfo&                                 entry   = info(stack);
    if (!entry.item || !affected.mainTarget.stack)
        return;
    entry.animated = true;
    for (const Physical::Target* target : targets)
        info(target->stack).animated = true;

    const Core::BattleStack*   main       = affected.mainTarget.stack;
    const auto                 sequencer  = makeSequencer();
    Handle&                    attacker   = sequencer->addHandle(entry.item, stack);
    Handle&                    mainHandle = sequencer->addHandle(info(main).item, main);
    const Core::BattlePosition from       = stack->pos.getMainPos();
    const Core::BattlePosition to         = main->pos.getMainPos();

    // Rows count downwards, so a target with a greater y lies below and gets the downward blow.
    const int group = from.y < to.y ? AnimationSequencer::AttackDown
        : from.y > to.y             ? AnimationSequencer::AttackUp
                                    : AnimationSequencer::AttackStraight;
    // Tells whether the target lies behind the attacker. In one row the columns decide: a tr stack
    // at column 8 turns for a target at 5. Across rows, doubled columns are compared, since
    // neighbouring rows are offset by half a cell, and the target's front cell stands for a large
    // target.
    bool      turn  = false;
    if (from.y == to.y) {
        turn = isAttackerSight(stack) ? from.x > to.x : from.x < to.x;
    } else if (isAttackerSight(stack)) {
        turn = from.doubledColumn() > frontCell(main->pos, Sight::tr).doubledColumn();
    } else {
        turn = from.doubledColumn() < frontCell(main->pos, Sight::tl).doubledColumn();
    }

    const int attackMs = attacker.animDuration(group);
    // An attack group of 1000 ms gives a strike after 800 ms and a hit sound of 200 ms.
    const int strike   = 4 * attackMs / 5;
    const int hitSound = attackMs / 5;

    sequencer->beginParallel();
    sequencer->beginSequental();
    // The value depends on sight as well as on turn: a tr stack passes true when it turns, a tl
    // stack passes false. The main target applies the same turn flag to its own sight, so two
    // stacks of opposite sight end up facing each other.
    attacker.turnTo(turn ? isAttackerSight(stack) : !isAttackerSight(stack), true);
    sequencer->beginParallel();
    attacker.queueChangeAnim(group);
    attacker.queuePlayEffect(group, strike, 1);
    sequencer->endGroup();
    stand(attacker);
    sequencer->endGroup();

    // The main target comes last in the list, after the extra ones, but its branch runs in
    // parallel with theirs.
    for (const Physical::Target* target : targets) {
        sequencer->beginSequental();
        const bool isMain = target == &affected.mainTarget;
        Handle&    handle = isMain ? mainHandle : sequencer->addHandle(info(target->stack).item, target->stack);
        if (isMain)
            handle.turnTo(turn ? isAttackerSight(main) : !isAttackerSight(main), true);
        else
            sequencer->pause(mainHandle.animDuration(AnimationSequencer::Turn));
        stand(handle);
        sequencer->pause(strike);
        // The reaction is chosen from the count that remains after the blow. Zero or less plays
        // Death and ends in queueDeath; survivors play Defend and return to standing.
        const bool dead = target->damage.loss.remainCount <= 0;
        reaction(*sequencer, handle, dead ? AnimationSequencer::Death : AnimationSequencer::Defend, hitSound);
        if (dead)
            handle.queueDeath(target->damage.loss.permanentDeath);
        else
            stand(handle);
        sequencer->endGroup();
    }
    sequencer->endGroup();

    sequencer->runSync(false);
    refreshStacks();
}

// Unlike the melee version this also runs without a main target's stack, because it aims at
// mainTargetPos. Times are worked out first; then the shooter, each target, the splash effect and
// the projectile play as parallel branches.
void BattleFieldItem::beforeAttackRanged(const Core::BattleStack* stack, const AffectedPhysical& affected)
{
    const std::vector<const Physical::Target*> targets = allTargets(affected);
    StackInfo&                                 entry   = info(stack);
    if (!entry.item)
        return;
    entry.animated = true;
    for (const Physical::Target* target : targets)
        info(target->stack).animated = true;

    const ISpritePtr projectile = entry.projectileSprite;
    const auto       sequencer  = makeSequencer();
    Handle&          attacker   = sequencer->addHandle(entry.item, stack);

    const Core::LibrarySpell* splashSpell = stack->library ? stack->library->abilities.splashSpell : nullptr;
    const GuiSpell*           splash      = splashSpell ? m_modelsProvider->spells()->find(splashSpell) : nullptr;
    // The item is made with a length of 1 as its real length depends on the targets' reactions,
    // which are measured further down.
    SpriteItemObj*            splashItem  = splashSpell ? makeEffectItem(splash ? splash->getAnimation() : nullptr, 1) : nullptr;

    sequencer->beginParallel();

    // The nearest pair of cells of the two places.
    const Core::BattlePositionExtended& targetPos = affected.mainTargetPos;
    // Each array holds both cells of a large stack, or one cell twice for a small one, so the
    // loops need no special case for size.
    const Core::BattlePosition          a[2]      = {frontCell(stack->pos, Sight::tr), frontCell(stack->pos, Sight::tl)};
    const Core::BattlePosition          t[2]      = {frontCell(targetPos, Sight::tr), frontCell(targetPos, Sight::tl)};
    Core::BattlePosition                from = a[0], to = t[0];
    // Minus one means nothing compared yet, so the first pair is always taken. On a tie the
    // earlier pair stays, because the comparison is strict.
    int                                 best = -1;
    for (const Core::BattlePosition& ac : a)
        for (const Core::BattlePosition& tc : t) {
            const int d = ac.decartDistance(tc);
            if (best < 0 || d < best) {
                best = d;
                from = ac;
                to   = tc;
            }
        }
    // The root is taken of the measured value and halved: 400 gives 20 and then 10.
    const int distance = static_cast<int>(std::sqrt(static_cast<double>(best)) * 0.5);

    const int  direction      = shootingDirection(from, to);
    // Directions 9 to 15 point left. They reuse the groups for the right half by mirroring, so the
    // choice of group below only has to cover 0 to 8, and -1 for a shot within one cell.
    const bool mirroredShot   = direction > 8;
    const int  groupDirection = mirroredShot
         ? static_cast<int>(Core::directionMirrorHor(static_cast<Core::BattleDirectionPrecise>(direction)))
         : direction;
    const int  group          = groupDirection < 0 ? AnimationSequencer::ShootStraight
                  : groupDirection <= 2            ? AnimationSequencer::ShootUp
                  : groupDirection <= 5            ? AnimationSequencer::ShootStraight
                                                   : AnimationSequencer::ShootDown;
    // Compares where the sprite faces now with where the shot goes. An unmirrored shooter turns
    // for direction 12 but not for 4; a mirrored one does the opposite.
    const bool turning        = attacker.isMirrored() ? direction <= 8 : direction > 8;

    // A shooting group that is missing or has no frames shows no projectile: nothing to time it by.
    const ISpritePtr                 sprite       = entry.item->getSprite();
    const ISprite::SpriteSequencePtr shooting     = sprite ? sprite->getFramesForGroup(group) : nullptr;
    const int                        frames       = shooting ? static_cast<int>(shooting->m_frames.size()) : 0;
    const bool                       flies        = projectile && frames > 0;
    const int                        shoot        = attacker.animDuration(group);
    // With 10 frames in 1000 ms, a special frame index of 6 and a distance of 10, release is 5 and
    // releaseMs is 500. The flight takes 10 / 2 = 5 frames, or 500 ms. A turn of 200 ms then makes
    // before 1200, the moment the targets react.
    const int                        release      = frames > 0 ? std::max(0, shooting->m_params.m_specialFrameIndex - 1) : 0;
    const int                        flightFrames = flies ? distance / 2 : 0;
    const int                        flight       = flies ? flightFrames * shoot / frames : 0;
    const int                        releaseMs    = frames > 0 ? release * shoot / frames : 0;
    const int                        turnMs       = turning ? attacker.animDuration(AnimationSequencer::Turn) : 0;
    const int                        before       = turnMs + releaseMs + flight;

    sequencer->beginSequental();
    if (turning)
        attacker.addTurning(true, direction <= 8);
    sequencer->beginParallel();
    // The shooter's group is stretched by the flight time, to 1500 ms in the example above, so it
    // is still busy while the projectile is in the air.
    attacker.queueAnimSettings({group, shoot, 0, release, flightFrames, false, false}, shoot + flight);
    attacker.queuePlayEffect(group, shoot, 1);
    sequencer->endGroup();
    stand(attacker);
    sequencer->endGroup();

    int splashMs = 1;
    for (const Physical::Target* target : targets) {
        sequencer->beginSequental();
        Handle& handle = sequencer->addHandle(info(target->stack).item, target->stack);
        // Targets stay as they are until the projectile has arrived.
        sequencer->pause(before);
        const bool dead          = target->damage.loss.remainCount < 1;
        const int  reactionGroup = dead ? AnimationSequencer::Death : AnimationSequencer::Hit;
        const int  reactionMs    = handle.animDuration(reactionGroup);
        reaction(*sequencer, handle, reactionGroup, reactionMs);
        // Collects the longest reaction, so the splash effect lasts as long as the slowest target.
        // It starts from 1, which also covers a shot that hits nobody.
        splashMs = std::max(splashMs, reactionMs);
        if (dead)
            handle.queueDeath(target->damage.loss.permanentDeath);
        else
            stand(handle);
        sequencer->endGroup();
    }

    if (splashItem) {
        const auto sound = splash ? splash->getSound() : nullptr;
        // Replaces the provisional length now that every target's reaction has been measured.
        splashItem->setAnimGroup({0, splashMs, 0, -1, -1, false, false});
        splashItem->setPos(cellCentre(to));
        sequencer->beginSequental();
        sequencer->pause(before);
        sequencer->addCallback(
            [sound, splashMs] {
                if (sound)
                    sound->playFor(splashMs + 500);
            },
            1, QStringLiteral("effect sound"));
        // The callback's own length keeps the effect visible for splashMs before the next one
        // removes it.
        sequencer->addCallback([this] { showEffects(); }, splashMs, QStringLiteral("effect show"));
        sequencer->addCallback([this] { dropEffects(); }, 1, QStringLiteral("effect hide"));
        sequencer->endGroup();
    }

    if (flies) {
        QPointF actionPoint = shooting->m_params.m_actionPoint;
        // A sprite without an action point gets a default one, to the right of and above the
        // stack's centre.
        if (actionPoint.isNull())
            actionPoint = QPointF(40, -60);
        const ISprite::SpriteSequencePtr projectileFrames = projectile->getFramesForGroup(0);
        // Nine frames are taken as one picture for each direction from 0, up, to 8, down, and left
        // shots are mirrored. Other sprites use frame 0. The clamp turns the -1 of a shot within
        // one cell into 0.
        const bool                       nine             = projectileFrames && projectileFrames->m_frames.size() == 9;
        const QPointF                    centre           = stackCentre(stack->pos);
        m_projectileItem->setSprite(projectile);
        m_projectileItem->setAnimGroup({0, 1, nine ? std::max(groupDirection, 0) : 0, -1, -1, false, false});
        m_projectileItem->setMirrorHor(mirroredShot);
        // For a centre of (300, 200) and the default action point, a shot to the right starts at
        // (360, 160) and one to the left at (230, 160).
        m_projectileItem->setPos(mirroredShot ? QPointF(centre.x() - actionPoint.x() - 30, centre.y() + actionPoint.y() + 20)
                                              : centre + actionPoint + QPointF(20, 20));
        sequencer->beginSequental();
        // The projectile appears at the release frame, after any turn, and its flight ends about
        // when the targets' pause does.
        sequencer->pause(turnMs + releaseMs);
        sequencer->addCallback([this] { m_projectileItem->setVisible(true); }, 1, QStringLiteral("projectile show"));
        sequencer->addPropertyAnimation(m_projectileItem, flight, "pos", cellCentre(to));
        sequencer->addCallback([this] { m_projectileItem->setVisible(false); }, 1, QStringLiteral("projectile hide"));
        sequencer->endGroup();
    }

    sequencer->endGroup();
    sequencer->runSync(false);
    refreshStacks();
}

// Shared by real spells and by stack effects such as morale. Effect items are made hidden first,
// then the sound, the effects and the targets' reactions run in parallel. A null spell leaves out
// sound and pictures, but the reactions still play.
void BattleFieldItem::onCastInternal(const AffectedMagic& affected, const CastPresentation& presentation)
{
    const auto      sequencer = makeSequencer();
    // The base length of the presentation: 100 percent gives 1500 ms, and the floor of 1 keeps it
    // positive at 0 percent.
    const int       a         = std::max(1, sequencer->settings().otherTimePercent * 15);
    const int       soundMs   = std::min(a + 2000, presentation.maxSoundMs);
    const GuiSpell* spell     = presentation.spell;
    for (const AffectedMagic::Target& target : affected.targets)
        if (target.stack)
            info(target.stack).animated = true;

    QList<SpriteItemObj*> bottomItems;
    if (spell) {
        const Core::LibrarySpell::Presentation& pres = spell->getSource()->pres;
        // Such a spell shows one effect at the main cell, however many targets it has; when that
        // cell is unset it shows none.
        if (pres.animationOnMainPos) {
            const ISpritePtr animation = spell->getAnimation();
            if (animation && !affected.mainPosition.isUnset())
                makeEffectItem(animation, a)->setPos(cellCentre(affected.mainPosition));
        } else {
            const ISpritePtr bottom    = spell->getBottomAnimation();
            const ISpritePtr animation = pres.animation.empty() ? nullptr : spell->getAnimation();
            for (const AffectedMagic::Target& target : affected.targets) {
                if (!target.stack)
                    continue;
                const QPointF centre = stackCentre(target.stack->pos);
                // Bottom items are recorded twice: here to be hidden early, and in m_effectItems
                // to be deleted with the others.
                if (bottom) {
                    SpriteItemObj* item = makeEffectItem(bottom, a);
                    item->setDrawOriginV(SpriteItem::DrawOriginV::Bottom);
                    // The picture is drawn from its bottom edge, set half a hex side below the
                    // stack's centre, so that it stands on the cell.
                    item->setPos(centre + QPointF(0, s_halfSide));
                    bottomItems.append(item);
                }
                if (animation) {
                    SpriteItemObj* item = makeEffectItem(animation, a);
                    if (pres.bottomPosition) {
                        item->setDrawOriginV(SpriteItem::DrawOriginV::Bottom);
                        item->setPos(centre + QPointF(0, s_halfSide));
                    } else {
                        item->setPos(centre + QPointF(0, -2 * s_halfSide));
                    }
                }
            }
        }
    }

    sequencer->beginParallel();
    const auto sound = spell ? spell->getSound() : nullptr;
    sequencer->addCallback(
        [sound, soundMs] {
            if (sound)
                sound->playFor(soundMs);
        },
        1, QStringLiteral("spell sound ") + QString::number(soundMs));
    // Hides the bottom pictures after a fifth of the time, 300 ms of 1500. The callback holds
    // plain pointers, so it has to run before dropEffects, which is queued after the full length.
    if (!bottomItems.isEmpty()) {
        sequencer->beginSequental();
        sequencer->pause(a / 5);
        sequencer->addCallback(
            [bottomItems] {
                for (SpriteItemObj* item : bottomItems)
                    item->setVisible(false);
            },
            1, QStringLiteral("effect hide bottom"));
        sequencer->endGroup();
    }
    sequencer->beginSequental();
    sequencer->addCallback([this] { showEffects(); }, a, QStringLiteral("effect show"));
    sequencer->addCallback([this] { dropEffects(); }, 1, QStringLiteral("effect hide"));
    sequencer->endGroup();

    sequencer->beginParallel();
    for (const AffectedMagic::Target& target : affected.targets) {
        const Core::DamageResult::Loss& loss = target.loss;
        if (!target.stack || loss.damageTotal == 0)
            continue;
        // Negative deaths mean creatures were brought back. The stack rises only if it had been
        // wiped out: -5 deaths with 5 remaining plays, while -5 with 12 remaining is skipped,
        // because 7 were still standing.
        const bool restore = loss.deaths < 0;
        if (restore && loss.remainCount != -loss.deaths)
            continue;
        Handle&   handle = sequencer->addHandle(info(target.stack).item, target.stack);
        // Hit is for damaged survivors only. Both a killed stack and a risen one use Death, the
        // risen one with the reverse flag set and without the sound.
        const int group  = !restore && loss.remainCount != 0 ? AnimationSequencer::Hit : AnimationSequencer::Death;
        sequencer->beginSequental();
        // The reactions begin halfway through the effect, at 750 ms of 1500.
        sequencer->pause(a / 2);
        sequencer->beginParallel();
        handle.queueChangeAnim(group, -1, restore);
        if (!restore)
            handle.queuePlayEffect(group, handle.animDuration(group), 1);
        sequencer->endGroup();
        if (loss.remainCount != 0)
            stand(handle);
        else
            handle.queueDeath(loss.permanentDeath);
        sequencer->endGroup();
    }
    sequencer->endGroup();
    sequencer->endGroup();

    update();
    sequencer->runSync(false);
    refreshStacks();
}

// A sound limit of 1500 is always below the base length plus 2000, so a cast's sound gets exactly
// 1500 ms. The cast plan is cleared only after the animation has finished.
void BattleFieldItem::onCast(const Caster&, const AffectedMagic& affected, Core::LibrarySpellConstPtr spell)
{
    onCastInternal(affected, {1500, spell ? m_modelsProvider->spells()->find(spell) : nullptr});
    m_controlPlan->m_planCast = {};
}

void BattleFieldItem::onStackUnderEffect(const Core::BattleStack* stack, Effect effect)
{
    struct EffectPresentation {
        const char* spellId;
        int         maxSoundMs;
    };
    // Indexed by the number of the Effect value, so the rows must stay in the order of that
    // enumeration. Values beyond the table are ignored by the check below.
    static constexpr EffectPresentation s_effects[] = {
        {"sod.effect.goodMorale", 1800},
        {"sod.effect.badMorale", 2300},
        {"sod.effect.goodLuck", 3500},
        {"sod.effect.badLuck", 2600},
        {"sod.effect.resist", 1800},
        {"sod.effect.regen", 1800},
    };
    const int index = static_cast<int>(effect);
    if (index < 0 || index >= static_cast<int>(std::size(s_effects)))
        return;
    AffectedMagic affected;
    affected.area = {stack->pos.getMainPos()};
    AffectedMagic::Target target;
    // The record wants a non-const stack; onCastInternal only reads from it.
    target.stack = const_cast<Core::BattleStack*>(stack);
    affected.targets.push_back(target);
    onCastInternal(
        affected, {s_effects[index].maxSoundMs, m_modelsProvider->spells()->find(std::string(s_effects[index].spellId))});
}

// The sprite must be added first, since that creates the entry and the item used here. It is made
// fully transparent before the run and then fades in over the base length while the sound plays.
void BattleFieldItem::onSummon(const Caster&, Core::LibrarySpellConstPtr spell, const Core::BattleStack* stack)
{
    addSpriteForBattleStack(stack);
    BattleStackSpriteItem* item = info(stack).item;
    item->setOpacity(0);
    const auto      sequencer = makeSequencer();
    const int       a         = std::max(1, sequencer->settings().otherTimePercent * 15);
    const int       soundMs   = std::min(a + 2000, 1500);
    const GuiSpell* guiSpell  = spell ? m_modelsProvider->spells()->find(spell) : nullptr;
    const auto      sound     = guiSpell ? guiSpell->getSound() : nullptr;
    Handle&         handle    = sequencer->addHandle(item, stack);
    sequencer->beginParallel();
    sequencer->addCallback(
        [sound, soundMs] {
            if (sound)
                sound->playFor(soundMs);
        },
        1, QStringLiteral("spell sound ") + QString::number(soundMs));
    handle.addPropertyAnimation(a, "opacity", 1.0);
    sequencer->endGroup();
    update();
    sequencer->runSync(false);
    refreshStacks();
}

void BattleFieldItem::onPositionReset(const Core::BattleStack* stack)
{
    StackInfo& entry = info(stack);
    if (!entry.item || stack->count <= 0)
        return;
    const auto sequencer = makeSequencer();
    // Only a turn that was really queued is run; a stack already facing its default way costs
    // nothing.
    if (sequencer->addHandle(entry.item, stack).turnToDefault(true))
        sequencer->runSync(false);
}

}
