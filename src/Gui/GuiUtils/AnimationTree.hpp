#pragma once

#include "ZRGuiUtilsExport.hpp"

#include <QByteArray>
#include <QList>
#include <QPauseAnimation>
#include <QVariant>

#include <functional>
#include <memory>

class QAnimationGroup;
class QSequentialAnimationGroup;

namespace Zarovia::Gui {

// A pause that calls its callback once, on its first time update. The flag is never reset,
// so running the enclosing group again does not repeat the call.
class ZRGUIUTILS_EXPORT OneTimeCallAnimation : public QPauseAnimation {
public:
    OneTimeCallAnimation(std::function<void()> callback, QObject* parent);
    ~OneTimeCallAnimation() override;

protected:
    void updateCurrentTime(int currentTime) override;

private:
    bool                  m_called = false;
    std::function<void()> m_callback;
};

// Builder of nested animations: steps go into the current group, groups nest through
// beginParallel/beginSequental ... endGroup. Used on the GUI thread only.
class ZRGUIUTILS_EXPORT AnimationTree {
public:
    AnimationTree();
    ~AnimationTree();
    AnimationTree(const AnimationTree&)            = delete;
    AnimationTree& operator=(const AnimationTree&) = delete;

    void addPropertyAnimation(QObject* target, int duration, const QByteArray& property, const QVariant& endValue);
    void addCallback(std::function<void()> callback, int duration);
    void pause(int duration);

    void beginParallel();
    void beginSequental();
    void endGroup();

    // Runs the tree in a local event loop until it has finished; excludeUserInput holds back
    // mouse and keyboard events meanwhile. The tree keeps what ran.
    void runSync(bool excludeUserInput);
    // Starts the tree, which deletes itself when finished, and leaves an empty tree behind.
    void runAsync();

    // The root group, for inspection.
    const QSequentialAnimationGroup* root() const { return m_root.get(); }

private:
    std::unique_ptr<QSequentialAnimationGroup> m_root;
    QAnimationGroup*                           m_current = nullptr;
    QList<QAnimationGroup*>                    m_stack;
};

}
