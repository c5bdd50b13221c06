#pragma once

#include "IGraphicsLibrary.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QPixmap>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

// Presentation resources that many widgets share and that belong to no single record. Widgets
// read the members directly; the models provider fills the resource icons.
class ZRGUIGAMEWRAPPERS_EXPORT UiCommonModel : public QObject {
    Q_OBJECT
public:
    UiCommonModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~UiCommonModel() override;

    // Resource id to its icon, and the same icon fitted into 24 x 24.
    QMap<QString, QPixmap> resourceIcons;
    QMap<QString, QPixmap> resourceIconsSmall;
};

}
