/*
 * Builds a tree of Qt animations step by step and runs it, either waiting for the end or detached.
 * New steps go to m_current; opening a group puts the enclosing one on m_stack, and endGroup takes
 * it back. Qt parents own the steps, so the root in m_root keeps the whole tree alive. runSync
 * retains that root, while runAsync gives it away and starts a new one.
 */
#include "AnimationTree.hpp"

#include <QEventLoop>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace Zarovia::Gui {

OneTimeCallAnimation::OneTimeCallAnimation(std::function<void()> callback, QObject* parent)
    : QPauseAnimation(parent)
    , m_callback(std::move(callback))
{ }

OneTimeCallAnimation::~OneTimeCallAnimation() = default;

void OneTimeCallAnimation::updateCurrentTime(int currentTime)
{
    if (m_called)
        return;
    // Set before the call, so a callback that leads to another time update can not run twice.
    m_called = true;
    if (m_callback)
        m_callback();
}

AnimationTree::AnimationTree()
    : m_root(std::make_unique<QSequentialAnimationGroup>())
    , m_current(m_root.get())
{ }

AnimationTree::~AnimationTree() = default;

void AnimationTree::addPropertyAnimation(QObject* target, int duration, const QByteArray& property, const QVariant& endValue)
{
    // No start value is given, so Qt takes the value the property has when this step starts, after
    // the earlier steps have changed it.
    auto* animation = new QPropertyAnimation(target, property, m_current);
    animation->setDuration(duration);
    animation->setEndValue(endValue);
    m_current->addAnimation(animation);
}

void AnimationTree::addCallback(std::function<void()> callback, int duration)
{
    auto* animation = new OneTimeCallAnimation(std::move(callback), m_current);
    animation->setDuration(duration);
    m_current->addAnimation(animation);
}

void AnimationTree::pause(int duration)
{
    if (duration <= 0)
        return;
    auto* animation = new QPauseAnimation(m_current);
    animation->setDuration(duration);
    m_current->addAnimation(animation);
}

void AnimationTree::beginParallel()
{
    // Being created with an animation group as parent already adds it to that group.
    auto* group = new QParallelAnimationGroup(m_current);
    m_stack.append(m_current);
    m_current = group;
}

void AnimationTree::beginSequental()
{
    auto* group = new QSequentialAnimationGroup(m_current);
    m_stack.append(m_current);
    m_current = group;
}

void AnimationTree::endGroup()
{
    // An unmatched close is ignored.
    if (m_stack.isEmpty())
        return;
    m_current = m_stack.takeLast();
}

void AnimationTree::runSync(bool excludeUserInput)
{
    QEventLoop loop;
    QObject::connect(m_root.get(), &QAbstractAnimation::finished, &loop, &QEventLoop::quit);
    // The root belongs to m_root, so Qt must not delete it on finishing.
    m_root->start(QAbstractAnimation::KeepWhenStopped);
    // A tree of zero duration has finished inside start, before the loop could wait for it.
    if (m_root->state() == QAbstractAnimation::Stopped)
        return;
    loop.exec(excludeUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents);
}

void AnimationTree::runAsync()
{
    // Ownership is given up before the start, because Qt deletes the group once it stops; a
    // pointer still in m_root would delete it a second time.
    QSequentialAnimationGroup* started = m_root.release();
    started->start(QAbstractAnimation::DeleteWhenStopped);
    m_root    = std::make_unique<QSequentialAnimationGroup>();
    m_current = m_root.get();
}

}
