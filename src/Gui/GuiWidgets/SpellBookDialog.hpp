#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include "Rules/AdventureHero.hpp"

#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>
#include <vector>

namespace Zarovia::Gui {

class GuiSpell;
class LibraryModelsProvider;
class SpellsModel;

// A hero's spell book: two pages of spell cells, school tabs, battle and global spells, page
// corners and the mana. With a permission for the spell's kind and enough mana a click on a spell
// picks it and closes the book; the hero dialog passes no permission and only shows it.
class ZRGUIWIDGETS_EXPORT SpellBookDialog : public QDialog {
    Q_OBJECT
public:
    SpellBookDialog(const std::vector<Core::AdventureHero::SpellDetails>& spells, const LibraryModelsProvider* provider, int mana,
        bool allowAdventureCast, bool allowBattleCast, QWidget* parent);
    ~SpellBookDialog() override;

    // The spell picked, or null when the book was closed otherwise.
    Core::LibrarySpellConstPtr getSelectedSpell() const;

protected:
    // Each goes back to the first page, except the page turns.
    void changeCurrentTab(int tab);
    void showBattle();
    void showAdventure();
    void nextPage();
    void prevPage();
    void onSpellClick(Core::LibrarySpellConstPtr spell);
    void fillCurrentPage();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A label without a frame that gets hover events; a left press calls its click function.
class ZRGUIWIDGETS_EXPORT TransparentLabel : public QLabel {
public:
    explicit TransparentLabel(QWidget* parent);
    ~TransparentLabel() override;

    void setOnClick(std::function<void()> onClick) { m_onClick = std::move(onClick); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onClick;
};

// An invisible click area over the book picture.
class ZRGUIWIDGETS_EXPORT TransparentButton : public QPushButton {
public:
    explicit TransparentButton(QWidget* parent);
    ~TransparentButton() override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The book picture with the current tab and, on a school tab, the school's picture.
class ZRGUIWIDGETS_EXPORT SpellBg : public QFrame {
public:
    SpellBg(const LibraryModelsProvider* provider, QWidget* parent);
    ~SpellBg() override;

    int  currentTab() const { return m_currentTab; }
    void setCurrentTab(int tab) { m_currentTab = tab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_background;
    QPixmap m_tabPictures[5];
    QPixmap m_schoolPictures[5];
    int     m_currentTab = 0;
};

// One spell place of a page: the spell's picture over its caption.
class ZRGUIWIDGETS_EXPORT SpellCell : public QWidget {
public:
    explicit SpellCell(QWidget* parent);
    ~SpellCell() override;

    void setOnClick(std::function<void(Core::LibrarySpellConstPtr)> onClick);
    void fill(const SpellsModel* spells, const Core::AdventureHero::SpellDetails& entry, bool allowed, bool affordable);
    void clear();

    Core::LibrarySpellConstPtr spell() const { return m_spell; }
    bool                       isAllowed() const { return m_allowed; }
    bool                       isAffordable() const { return m_affordable; }
    TransparentLabel*          icon() const { return m_icon; }
    TransparentLabel*          caption() const { return m_caption; }

private:
    TransparentLabel*          m_icon       = nullptr;
    TransparentLabel*          m_caption    = nullptr;
    Core::LibrarySpellConstPtr m_spell      = nullptr;
    const GuiSpell*            m_guiSpell   = nullptr;
    bool                       m_allowed    = false;
    bool                       m_affordable = false;
};

}
