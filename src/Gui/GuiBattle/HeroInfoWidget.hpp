#pragma once

#include "IAppSettings.hpp"
#include "ZRGuiBattleExport.hpp"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

class QLabel;

namespace Zarovia::Core {
struct BattleHero;
}

namespace Zarovia::Gui {

class DarkFrameLabelIcon;
class LibraryModelsProvider;

// The small frameless panel beside the battle dialog with a battle hero's portrait, attack,
// defense, spell power, knowledge, morale, luck and mana. The caller moves and shows it.
class ZRGUIBATTLE_EXPORT HeroInfoWidget : public QWidget {
    Q_OBJECT
public:
    // Captions by position: four parameter rows, morale and luck, and the mana caption seventh.
    HeroInfoWidget(const LibraryModelsProvider* modelsProvider, QStringList captions, QWidget* parent);
    ~HeroInfoWidget() override;

    void setHero(const Core::BattleHero* hero, const IAppSettings::UI& uiSettings);

    // Read access for the tests.
    QLabel*               portrait() const;
    const QList<QLabel*>& statValues() const { return m_statValues; }
    const QList<QLabel*>& rngValues() const { return m_rngValues; }
    const QList<QLabel*>& rngIcons() const { return m_rngIcons; }
    QLabel*               manaValue() const { return m_manaValue; }

private:
    DarkFrameLabelIcon*          m_portrait = nullptr;
    QList<QLabel*>               m_statValues;
    QList<QLabel*>               m_rngValues;
    QList<QLabel*>               m_rngIcons;
    QLabel*                      m_manaValue = nullptr;
    const LibraryModelsProvider* m_modelsProvider;
};

}
