#pragma once

#include "ZRGuiBattleExport.hpp"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <array>
#include <memory>

namespace Zarovia::Gui {

class LibraryModelsProvider;

// One side's losses: a row of small portraits, each with the count lost under it, centred in a
// dark panel; "None" for no losses.
class ZRGUIBATTLE_EXPORT CasualtiesWidget : public QWidget {
    Q_OBJECT
public:
    struct Casualty {
        QPixmap portrait;
        int     count     = 0;
        bool    highlight = false; // the count in red
    };
    using Casualties = QList<Casualty>;

    explicit CasualtiesWidget(QWidget* parent);
    ~CasualtiesWidget() override;

    void              setCasualties(const Casualties& casualties);
    const Casualties& casualties() const { return m_casualties; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Casualties m_casualties;
};

// The dialog after a battle: both sides with portrait, name and outcome, the victory or defeat
// movie with its music, the caller's message, each side's casualties and the question whether to
// save the results (accept) or not (reject).
class ZRGUIBATTLE_EXPORT BattleResultDialog : public QDialog {
    Q_OBJECT
public:
    struct SideInfo {
        QString                      name;
        QPixmap                      portrait;
        bool                         isWinner = false;
        CasualtiesWidget::Casualties losses;
    };

    struct ResultInfo {
        std::array<SideInfo, 2> sides; // attacker, defender
        QString                 mainText;
        bool                    goodResult = false; // the victory presentation, else the defeat one
    };

    BattleResultDialog(const LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~BattleResultDialog() override;

    void setResultInfo(const ResultInfo& info);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
