#pragma once

#include "Battle/AdventureReplayData.hpp"
#include "Rules/AdventureKingdom.hpp"

#include <QtWidgets/QWidget>

#include <filesystem>
#include <memory>
#include <optional>

namespace Zarovia::Core {
class IGameDatabase;
struct LibraryMapBank;
class IRandomGenerator;
class IRandomGeneratorFactory;
struct BattleArmy;
}

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {
class GuiAdventureArmy;
class IAppSettings;
class ICursorLibrary;
class IGraphicsLibrary;
class LibraryModelsProvider;
}

namespace Zarovia::SkirmishBench {

class ArmyConfigWidget;
class ReplayFileManager;
struct SideLosses;

// The battle emulator's window: two armies, terrain, field preset, creature bank and seed of one
// fight, started interactively, as an AI quick combat or from a replay file; the outcome is
// written back into the armies. The services must outlive the window.
class EmulatorMainWidget : public QWidget {
    Q_OBJECT
public:
    // The armies, terrain, seed and field of the fight; the bank is not stored in replays.
    using Setup = Core::AdventureReplayData;

    EmulatorMainWidget(const Gui::IGraphicsLibrary* graphicsLibrary, const Gui::ICursorLibrary* cursorLibrary,
        const Core::IGameDatabase* gameDatabase, const Core::IRandomGeneratorFactory* rngFactory, Sound::IMusicBox* musicBox,
        Gui::IAppSettings* appSettings, const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~EmulatorMainWidget() override;

    void showWithMusic();

    // One battle of the setup: 0 when none took place or the AI hit its step limit, else the
    // battle dialog's result (1 when played to its end) or 1 for a quick combat.
    int execBattle(bool isReplay, bool isQuickCombat);

    // Read access for the tests.
    const Setup&                  setup() const { return m_setup; }
    Setup&                        setup() { return m_setup; }
    const Core::AdventureKingdom& kingdom() const { return m_kingdom; }
    ReplayFileManager*            replays() const { return m_replays; }
    Gui::GuiAdventureArmy*        armyWrapper(bool attacker) const { return attacker ? m_attWrapper.get() : m_defWrapper.get(); }
    ArmyConfigWidget*             armyWidget(bool attacker) const;

    void updateAttArmy(bool force);
    void updateDefArmy(bool force);
    void applyFieldPreset();
    void showLevelups(bool attacker);

private:
    struct Ui;

    void startBattle();
    void replayBattle();
    void loadAdventureData();
    // Loads the replay file into the fresh record; false when it does not load, after a message that
    // names the file, what is missing or wrong in it and the outcome.
    bool readReplay(const std::filesystem::path& path, Setup& loaded, const QString& outcome);
    void regenMana();
    void nextDay();
    void renameReplay();
    void clearReplays();
    void updateReplayButtons();
    void terrainChanged();
    // The user chose a node of the defender preset box: its bank and variant, or none.
    void creatureBankChosen();
    // The one way the setup takes a creature bank, or none: a bank's variant puts its guards into
    // the defender's squad, where every fight against it starts; without a bank the defender stays
    // as it is, an army of the user's that no bank pays for. The preset box and the armies then
    // show the setup. False, with the reason shown, for a variant the bank does not have; the
    // setup stays as it was.
    bool applyBank(const Core::LibraryMapBank* bank, int variant);
    // The preset box and the note beside the start button show the setup's bank.
    void showBank();
    void levelUp(bool attacker, int newLevel);
    void aftermath(const Core::BattleArmy& att, const Core::BattleArmy& def);
    void showBankReward(const QString& guardName);
    void playEffect(const char* id);
    void showError(const QString& text);
    void estimate(Core::AdventureArmy& army);
    // Estimates one army of the setup unless it equals the last estimated copy; true when it did.
    bool reestimate(bool attacker, bool force);

    const Gui::IGraphicsLibrary*            m_graphicsLibrary;
    const Gui::ICursorLibrary*              m_cursorLibrary;
    const Core::IGameDatabase*              m_gameDatabase;
    const Core::IRandomGeneratorFactory*    m_rngFactory;
    Sound::IMusicBox*                       m_musicBox;
    Gui::IAppSettings*                      m_appSettings;
    const Gui::LibraryModelsProvider*       m_modelsProvider;
    std::unique_ptr<Ui>                     m_ui;
    Setup                                   m_setup;
    std::optional<Setup>                    m_lastEstimated;
    Core::AdventureKingdom                  m_kingdom;
    std::unique_ptr<Gui::GuiAdventureArmy>  m_attWrapper;
    std::unique_ptr<Gui::GuiAdventureArmy>  m_defWrapper;
    std::shared_ptr<Core::IRandomGenerator> m_editorRng;
    ReplayFileManager*                      m_replays = nullptr;
};

}
