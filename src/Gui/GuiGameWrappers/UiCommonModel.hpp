#pragma once

#include "IGraphicsLibrary.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QPixmap>

#include <cstdint>
#include <memory>

namespace Zarovia::Core {
enum class HeroPrimaryParamType : int32_t;
struct LuckDetails;
struct MoraleDetails;
}

namespace Zarovia::Sound {
class IMusicBox;
class ISoundResource;
}

namespace Zarovia::Gui {

// Presentation resources that many widgets share and that belong to no single record, and the
// texts that explain a luck or morale value. Widgets read the members directly; the models
// provider fills the resource icons. Every handle loads on first use.
class ZRGUIGAMEWRAPPERS_EXPORT UiCommonModel : public QObject {
    Q_OBJECT
public:
    using SoundPtr = std::shared_ptr<const Sound::ISoundResource>;

    enum class UIString
    {
        Close  = 0,
        Cancel = 1,
    };

    struct PrimaryStat {
        QString         name;
        QString         descr; // rich text; the experience and mana texts keep their placeholders
        IAsyncPixmapPtr iconSmall;
        IAsyncPixmapPtr iconMedium;
        IAsyncPixmapPtr iconLarge;
    };

    struct SpellBook {
        IAsyncPixmapPtr        background;
        IAsyncPixmapPtr        pageTurnLeft;
        IAsyncPixmapPtr        pageTurnRight;
        QList<IAsyncPixmapPtr> tabs;
        QList<IAsyncPixmapPtr> schools;
    };

    struct Buttons {
        IAsyncIconPtr close;
        IAsyncIconPtr ok;
        IAsyncIconPtr cancel;
        IAsyncIconPtr scrollLeft;
        IAsyncIconPtr scrollRight;
    };

    struct HeroDialogIcons {
        IAsyncIconPtr   distantFormation;
        IAsyncIconPtr   compactFormation;
        IAsyncIconPtr   tactics;
        IAsyncIconPtr   split;
        IAsyncIconPtr   deleteHero;
        IAsyncIconPtr   bag;
        IAsyncIconPtr   listInfo;
        IAsyncPixmapPtr flag;
    };

    // Values -3 to 3 in three sizes.
    struct RngIcons {
        QMap<int, IAsyncPixmapPtr> large;
        QMap<int, IAsyncPixmapPtr> medium;
        QMap<int, IAsyncPixmapPtr> small;
    };

    struct ResultMedia {
        IAsyncMoviePtr movie;
        SoundPtr       music;
    };

    struct BattleControlIcons {
        IAsyncIconPtr wait;
        IAsyncIconPtr guard;
        IAsyncIconPtr spellBook;
        IAsyncIconPtr surrender;
        IAsyncIconPtr settings;
        IAsyncIconPtr unitCast;
        IAsyncIconPtr rangeAttack;
        IAsyncIconPtr meleeAttack;
        IAsyncIconPtr splashAttack;
    };

    // Without a music box the sounds stay null.
    UiCommonModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~UiCommonModel() override;

    // "Close" or "Cancel"; empty for other values.
    QString getCommonString(UIString value) const;
    // The lines that explain the value, in a fixed order.
    QStringList getLuckDescription(const Core::LuckDetails& details) const;
    QStringList getMoraleDescription(const Core::MoraleDetails& details) const;

    QMap<Core::HeroPrimaryParamType, PrimaryStat> primaryStats;
    SpellBook                                     spellBook;
    IAsyncPixmapPtr                               unitDisbandPixmap;
    Buttons                                       buttons;
    HeroDialogIcons                               heroDialog;
    RngIcons                                      luckIcons;
    RngIcons                                      moraleIcons;
    ResultMedia                                   victory;
    ResultMedia                                   defeat;
    BattleControlIcons                            battleControls;
    // Resource id to its icon, and the same icon fitted into 24 x 24.
    QMap<QString, QPixmap> resourceIcons;
    QMap<QString, QPixmap> resourceIconsSmall;
    SoundPtr               clickSound;
};

}
