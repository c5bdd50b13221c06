#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <memory>

namespace Zarovia::Core {
struct AdventureKingdom;
}

namespace Zarovia::Gui {

// A one-line status bar of a kingdom: the stock and daily income of the seven resources, each
// with its small icon, and the date. A resource is named by its record id or by the id's last
// dotted part ("wood" for "sod.resource.wood").
class ZRGUIWIDGETS_EXPORT AdventureKingdomStatusWidget : public QWidget {
    Q_OBJECT
public:
    explicit AdventureKingdomStatusWidget(QWidget* parent);
    ~AdventureKingdomStatusWidget() override;

    // Resource id to its icon; a resource missing from the map shows no icon.
    void setResourceIcons(const QMap<QString, QPixmap>& icons);
    // Rewrites every value and the date.
    void update(const Core::AdventureKingdom& kingdom);
    using QWidget::update;

    // Whether the record id names the resource.
    static bool namesResource(const QString& recordId, const QString& resource);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
