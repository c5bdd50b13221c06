/*
 * Holds the controls beside the map view: a zoom chooser, a minimap and a cell inspector.
 * ScaleWidget writes the chosen zoom into the shared paint settings and then emits scaleChanged,
 * so listeners find the new value there. MiniMapWidget and InspectorWidget read the sprite map
 * through a pointer and keep no copy of it, so after the map changes they have to be told to
 * repaint or to show a cell again. The minimap answers mouse input with a signal only; its frame
 * moves when setVisibleRect is called.
 */
#include "MapSideWidgets.hpp"

#include "SpriteMap.hpp"
#include "SpriteMapPainter.hpp"
#include "ViewSettings.hpp"

#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <array>

namespace Zarovia {

namespace {

constexpr std::array<int, 21> s_zoomSteps{5, 6, 7, 8, 10, 12, 15, 18, 21, 25, 29, 33, 37, 43, 50, 56, 62, 68, 75, 87, 100};

// Takes every item out of the layout and deletes it, child layouts and their widgets included.
void clearLayout(QLayout* layout)
{
    // takeAt hands over ownership of the item. Deleting an item does not delete its widget, and
    // the widgets of a nested row belong to the parent widget rather than to the row's layout, so
    // both the recursion and the separate widget delete are needed to remove them from the screen.
    // For a spacer or a layout widget() is null, which delete accepts.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* child = item->layout())
            clearLayout(child);
        delete item->widget();
        delete item;
    }
}

}

ScaleWidget::ScaleWidget(SpritePaintSettings* settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_steps(new QComboBox(this))
    , m_double(new QCheckBox(tr("2X"), this))
{
    m_steps->setEditable(false);
    m_steps->setInsertPolicy(QComboBox::NoInsert);
    for (int step : s_zoomSteps)
        m_steps->addItem(QStringLiteral("%1%").arg(step), step);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_steps);
    layout->addWidget(m_double);

    // The stored values are selected before the signals are connected, so construction neither
    // writes to the settings nor emits scaleChanged.
    setScale(m_settings->m_viewScalePercent);
    m_double->setChecked(m_settings->m_doubleScale);
    // currentIndexChanged also fires for changes made in code, which is how setScale and stepScale
    // reach the settings. It stays quiet when the row is unchanged.
    connect(m_steps, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        m_settings->m_viewScalePercent = m_steps->currentData().toInt();
        emit scaleChanged();
    });
    // clicked reports user actions only, so a setChecked call would not change the setting.
    connect(m_double, &QCheckBox::clicked, this, [this](bool checked) {
        m_settings->m_doubleScale = checked;
        emit scaleChanged();
    });
}

void ScaleWidget::setScale(int percent)
{
    const int row = m_steps->findData(percent);
    if (row >= 0)
        m_steps->setCurrentIndex(row);
}

void ScaleWidget::stepScale(int delta)
{
    const int row = m_steps->currentIndex();
    // One row per call, whatever the size of delta: from 50 % a positive delta selects 56 %, and
    // at 100 % it does nothing.
    if (delta > 0 && row < m_steps->count() - 1)
        m_steps->setCurrentIndex(row + 1);
    else if (delta < 0 && row > 0)
        m_steps->setCurrentIndex(row - 1);
    else if (delta == 0)
        setScale(100);
}

MiniMapWidget::MiniMapWidget(SpritePaintSettings* settings, const SpriteMap* spriteMap, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_spriteMap(spriteMap)
{
    setMinimumSize(150, 150);
}

void MiniMapWidget::setDepth(int depth)
{
    // The level is checked against the sprite map as it is at this call, not again when painting.
    if (depth < 0 || depth >= m_spriteMap->m_depth)
        return;
    m_depth = depth;
    update();
}

void MiniMapWidget::setVisibleRect(QRectF rect)
{
    m_visible = rect;
    update();
}

int MiniMapWidget::side() const
{
    return std::min(width(), height());
}

QPoint MiniMapWidget::offset() const
{
    // A widget of 200 by 150 has a square of side 150 at (25, 0). Painting and requestCentre both
    // use this offset, so clicks match the picture.
    return QPoint((width() - side()) / 2, (height() - side()) / 2);
}

void MiniMapWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.translate(offset());
    SpriteMapPainter(m_settings, m_depth).paintMinimap(&painter, *m_spriteMap, QSize(side(), side()), m_visible);
}

void MiniMapWidget::mousePressEvent(QMouseEvent* event)
{
    m_dragging = true;
    requestCentre(event->localPos());
    QWidget::mousePressEvent(event);
}

void MiniMapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void MiniMapWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        requestCentre(event->localPos());
    QWidget::mouseMoveEvent(event);
}

void MiniMapWidget::requestCentre(QPointF position)
{
    const QPointF point = position - QPointF(offset());
    const qreal   s     = side();
    // With that same widget, a press at (100, 75) becomes (0.5, 0.5). A drag that leaves the
    // square emits nothing until it comes back, since m_dragging stays set.
    if (s > 0 && QRectF(0, 0, s, s).contains(point))
        emit minimapDrag(QPointF(point.x() / s, point.y() / s));
}

InspectorWidget::InspectorWidget(const SpriteMap* spriteMap, QWidget* parent)
    : QWidget(parent)
    , m_spriteMap(spriteMap)
{
    // The rows scroll inside a width of their own, so a full cell neither widens nor lengthens the
    // window around the inspector.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    // The layout must be on the widget before setWidget, or the scroll area would not show rows
    // added later.
    m_layout = new QVBoxLayout(rows);
    scroll->setWidget(rows);
    scroll->viewport()->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    setFixedWidth(fontMetrics().averageCharWidth() * 40);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void InspectorWidget::addRow(const QString& key, const QString& value)
{
    auto* row   = new QHBoxLayout;
    auto* label = new QLabel(key);
    label->setMinimumWidth(35);
    auto* edit = new QLineEdit(value);
    edit->setReadOnly(true);
    edit->setCursorPosition(0); // a long value shows its start
    row->addWidget(label);
    row->addWidget(edit);
    // The label and the edit are created without a parent; adding the row to m_layout gives them
    // one, and clearLayout later deletes them.
    m_layout->addLayout(row);
}

void InspectorWidget::clear()
{
    clearLayout(m_layout);
}

void InspectorWidget::showCell(int x, int y, int depth)
{
    clearLayout(m_layout);
    addRow(tr("Pos"), QStringLiteral("(%1, %2, %3)").arg(x).arg(y).arg(depth));
    for (const SpriteMap::Item* item : m_spriteMap->itemsOnCell(x, y, depth)) {
        m_layout->addSpacing(10);
        auto* title = new QLabel(SpriteMap::layerToString(item->m_layer));
        QFont font  = title->font();
        // pointSize() is -1 for a font sized in pixels, so the enlargement then uses the pixel
        // size.
        if (font.pointSize() > 0)
            font.setPointSize(font.pointSize() + 1);
        else
            font.setPixelSize(font.pixelSize() + 1);
        title->setFont(font);
        m_layout->addWidget(title);
        for (const auto& [key, value] : item->m_info)
            addRow(QString::fromStdString(key), QString::fromStdString(value));
    }
    // The stretch takes the spare height and keeps the rows at the top; clearLayout removes it
    // with them.
    m_layout->addStretch();
}

}
