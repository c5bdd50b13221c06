#pragma once

#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace Zarovia::Core {
struct ResourceAmount;
}

namespace Zarovia::Gui {

// Turns a resource amount into entries to show. Stateless.
class ZRGUIGAMEWRAPPERS_EXPORT ResourceAmountHelper : public QObject {
    Q_OBJECT
public:
    struct ResourceInfo {
        const Core::LibraryResource* resource = nullptr;
        QString                      name; // localized
        int                          amount = 0;
    };

    ResourceAmountHelper();
    ~ResourceAmountHelper() override;

    // One entry per resource of the amount, in the amount's order; zero amounts included.
    QList<ResourceInfo> trasformResourceAmount(const Core::ResourceAmount& amount) const;
};

}
