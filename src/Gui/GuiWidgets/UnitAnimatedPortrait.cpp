/*
 * Draws a unit's sprite over a background in a private graphics scene and advances it by elapsed
 * time. The constructor builds the scene, places the items and connects the timer, but nothing
 * moves until startTimer starts it. The caption is a separate item that setCaption replaces or
 * removes. The scene owns the items added to it, and Impl owns the scene and the view.
 */
#include "UnitAnimatedPortrait.hpp"

#include "ElapsedStep.hpp"
#include "SpriteItem.hpp"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSimpleTextItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QHBoxLayout>

namespace Zarovia::Gui {

struct UnitAnimatedPortrait::Impl {
    // The timer stops before the scene goes, because its handler uses the unit item the scene
    // owns. The view is deleted here, ahead of QWidget's child cleanup, which then no longer finds
    // it.
    ~Impl()
    {
        timer.stop();
        delete view;
        delete scene;
    }

    QGraphicsScene* scene   = nullptr;
    QGraphicsView*  view    = nullptr;
    QGraphicsItem*  caption = nullptr;
    QTimer          timer;
    ElapsedStep     step;
};

UnitAnimatedPortrait::UnitAnimatedPortrait(
    ISpritePtr unitSprite, ISpritePtr backgroundSprite, int /*unitCount*/, bool animated, QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFixedSize(102, 132);

    m_impl->scene = new QGraphicsScene(0, 0, 100, 130);
    m_impl->view  = new QGraphicsView(m_impl->scene, this);
    layout->addWidget(m_impl->view);

    auto* unit = new SpriteItem;
    m_impl->scene->addItem(unit);
    unit->setSprite(unitSprite);
    SpriteItem::AnimGroupSettings settings;
    settings.group               = animated ? 0 : 2;
    settings.durationMs          = 1000;
    settings.startFrame          = 0;
    settings.pauseAtFrame        = -1;
    settings.pauseDurationFrames = -1;
    settings.loop                = true;
    settings.reverse             = false;
    unit->setAnimGroup(settings);

    connect(&m_impl->timer, &QTimer::timeout, this, [this, unit] { unit->tick(int(m_impl->step.next())); });

    unit->setPos(50, 65);
    // Stacking is background 0, unit 1, caption 2.
    unit->setZValue(1);

    if (backgroundSprite) {
        auto* background = new SpriteItem;
        background->setDrawOriginH(SpriteItem::DrawOriginH::Left);
        background->setDrawOriginV(SpriteItem::DrawOriginV::Top);
        m_impl->scene->addItem(background);
        background->setPos(0, 0);
        background->setZValue(0);
        background->setSprite(backgroundSprite);
        SpriteItem::AnimGroupSettings still;
        still.group      = 0;
        still.durationMs = 1;
        background->setAnimGroup(still);
    }
}

UnitAnimatedPortrait::~UnitAnimatedPortrait() = default;

void UnitAnimatedPortrait::startTimer()
{
    m_impl->timer.start(15);
}

void UnitAnimatedPortrait::setCaption(const QString& text)
{
    // Deleting an item takes it out of its scene and deletes its children, so the old label goes
    // too.
    delete m_impl->caption;
    m_impl->caption = nullptr;
    if (text.isEmpty())
        return;
    const QRectF area(1, 108, 98, 21);
    auto*        back = new QGraphicsRectItem(area);
    back->setBrush(QColor(0, 0, 0, 150));
    back->setPen(Qt::NoPen);
    back->setZValue(2);
    auto* label = new QGraphicsSimpleTextItem(back);
    QFont font  = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setBrush(QColor(0xED, 0xD5, 0x7A));
    // Keeps 4 pixels free, so text wider than 98 - 4 = 94 is elided.
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, int(area.width()) - 4));
    const QRectF bounds = label->boundingRect();
    // Child positions are relative to back, whose own position stays at 0,0, so area's scene
    // coordinates fit here.
    label->setPos(area.center() - bounds.center());
    m_impl->scene->addItem(back);
    m_impl->caption = back;
}

}
