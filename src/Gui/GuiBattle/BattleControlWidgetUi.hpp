/*
 * Builds the control panel's widget tree in code: setupUi makes the buttons, the log and the hint
 * and arranges them in three columns under one horizontal layout. The struct keeps plain pointers
 * to the widgets, which are null until setupUi has run, so that call must come before any use of
 * them. The form passed in becomes the widgets' parent and owns them, so the pointers are good
 * only while the form lives. Two static helpers give the buttons and the rows their common
 * settings.
 */
#pragma once

// The control panel's form record, shared by the panel's sources.

#include "BattleControlWidget.hpp"
#include "FlatButton.hpp"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

// The panel's form: three columns, the log and the hint in the middle one.
struct BattleControlWidget::Ui {
    FlatButton* pushButtonSurrender    = nullptr;
    FlatButton* pushButtonSettings     = nullptr;
    QTextEdit*  logMessages            = nullptr;
    QLabel*     hintLabel              = nullptr;
    FlatButton* pushButtonReplayPlay   = nullptr;
    FlatButton* pushButtonReplayPause  = nullptr;
    FlatButton* pushButtonReplayNext   = nullptr;
    FlatButton* pushButtonReplayStop   = nullptr;
    FlatButton* pushButtonSplashAttack = nullptr;
    FlatButton* pushButtonUnitCast     = nullptr;
    FlatButton* pushButtonMeleeAttack  = nullptr;
    FlatButton* pushButtonRangeAttack  = nullptr;
    FlatButton* pushButtonWait         = nullptr;
    FlatButton* pushButtonGuard        = nullptr;
    FlatButton* pushButtonSpellBook    = nullptr;

    // The text shows where the button's picture is missing.
    static FlatButton* button(QWidget* parent, const char* name, const QString& text, bool checkable = false)
    {
        // With the form as parent, the button is deleted along with it and needs no delete here.
        auto* result = new FlatButton(parent);
        result->setObjectName(QString::fromLatin1(name));
        result->setFlat(true);
        result->setText(text);
        // The size is fixed, so a longer translation does not widen the button; its text has to
        // fit in 44 by 36 pixels.
        result->setFixedSize(44, 36);
        result->setCheckable(checkable);
        return result;
    }

    // The layout is returned without a parent. The caller must pass it to addLayout, which takes
    // ownership; a row that is never added would leak.
    static QHBoxLayout* row(const char* name, int spacing)
    {
        auto* layout = new QHBoxLayout;
        layout->setObjectName(QString::fromLatin1(name));
        layout->setSpacing(spacing);
        return layout;
    }

    void setupUi(QWidget* form)
    {
        form->setObjectName(QStringLiteral("BattleControlWidget"));
        form->resize(884, 100);
        form->setWindowTitle(QStringLiteral("Form"));

        // Passing the form to the constructor installs this layout on it, so the columns added
        // later follow the form's size.
        auto* mainLayout = new QHBoxLayout(form);
        mainLayout->setObjectName(QStringLiteral("mainLayout"));
        mainLayout->setSpacing(0);
        mainLayout->setContentsMargins(0, 0, 0, 0);

        auto* left = new QVBoxLayout;
        left->setObjectName(QStringLiteral("verticalLayout_2"));
        left->setSpacing(7);
        left->setContentsMargins(3, 8, 0, 2);
        auto* surrenderRow = row("horizontalLayout_4", 1);
        //: Soft hyphens (U+00AD) mark where the word may break in the narrow button.
        pushButtonSurrender = button(form, "pushButtonSurrender", BattleControlWidget::tr("Sur\u00ADren\u00ADder"));
        surrenderRow->addWidget(pushButtonSurrender);
        left->addLayout(surrenderRow);
        auto* settingsRow  = row("horizontalLayout_3", 1);
        pushButtonSettings = button(form, "pushButtonSettings", BattleControlWidget::tr("Options"));
        settingsRow->addWidget(pushButtonSettings);
        left->addLayout(settingsRow);
        // The expanding spacer takes the height left over, which keeps both rows at the top of the
        // column.
        left->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
        mainLayout->addLayout(left);

        auto* middle = new QVBoxLayout;
        middle->setObjectName(QStringLiteral("verticalLayout_3"));
        middle->setSpacing(0);
        middle->setContentsMargins(10, 2, 10, 2);
        logMessages = new QTextEdit(form);
        logMessages->setObjectName(QStringLiteral("logMessages"));
        logMessages->setReadOnly(true);
        logMessages->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        logMessages->setMinimumSize(0, 45);
        // 16777215 is Qt's largest widget size, so the width is unlimited, while the equal minimum
        // and maximum hold the height at 45.
        logMessages->setMaximumSize(16777215, 45);
        middle->addWidget(logMessages);
        hintLabel = new QLabel(form);
        hintLabel->setObjectName(QStringLiteral("hintLabel"));
        // A plain literal and not tr(), so this text is not offered for translation; it shows
        // until another text is set.
        hintLabel->setText(QStringLiteral("Hint displayed here"));
        hintLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        hintLabel->setMinimumHeight(20);
        hintLabel->setMaximumHeight(100);
        hintLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        hintLabel->setWordWrap(true);
        // At the form's height of 100, margins of 4 and the log's 45 leave 51 pixels, which the
        // hint takes.
        middle->addWidget(hintLabel, 1);
        // The middle is the one column with a stretch factor, so extra width goes to it.
        mainLayout->addLayout(middle, 1);

        auto* right = new QVBoxLayout;
        right->setObjectName(QStringLiteral("verticalLayout"));
        right->setSpacing(7);
        right->setContentsMargins(0, 8, 3, 2);
        auto* modes = row("horizontalLayout_7", 1);
        // The spacer in front pushes the buttons to the right edge, however many of them are
        // visible.
        modes->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonReplayPlay   = button(form, "pushButtonReplayPlay", BattleControlWidget::tr("Play"));
        pushButtonReplayPause  = button(form, "pushButtonReplayPause", BattleControlWidget::tr("Pause"));
        pushButtonReplayNext   = button(form, "pushButtonReplayNext", BattleControlWidget::tr("Next"));
        pushButtonReplayStop   = button(form, "pushButtonReplayStop", BattleControlWidget::tr("Stop"));
        // The four buttons from here on are checkable and can stay pressed; the replay buttons
        // only click.
        pushButtonSplashAttack = button(form, "pushButtonSplashAttack", BattleControlWidget::tr("Splash"), true);
        pushButtonUnitCast     = button(form, "pushButtonUnitCast", BattleControlWidget::tr("Cast"), true);
        pushButtonMeleeAttack  = button(form, "pushButtonMeleeAttack", BattleControlWidget::tr("Melee"), true);
        pushButtonRangeAttack  = button(form, "pushButtonRangeAttack", BattleControlWidget::tr("Shoot"), true);
        // The list order is the order from left to right. All eight together need 8 * 44 plus 7
        // gaps, or 359 pixels; a hidden button takes no room.
        for (FlatButton* b : {pushButtonReplayPlay, pushButtonReplayPause, pushButtonReplayNext, pushButtonReplayStop,
                 pushButtonSplashAttack, pushButtonUnitCast, pushButtonMeleeAttack, pushButtonRangeAttack})
            modes->addWidget(b);
        right->addLayout(modes);
        auto* actions = row("horizontalLayout_5", 1);
        actions->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        pushButtonWait      = button(form, "pushButtonWait", BattleControlWidget::tr("Wait"));
        pushButtonGuard     = button(form, "pushButtonGuard", BattleControlWidget::tr("Defend"));
        pushButtonSpellBook = button(form, "pushButtonSpellBook", BattleControlWidget::tr("Spells"));
        for (FlatButton* b : {pushButtonWait, pushButtonGuard, pushButtonSpellBook})
            actions->addWidget(b);
        right->addLayout(actions);
        // The two rows use 8 + 36 + 7 + 36 + 2, or 89 pixels, of the form's 100; the spacer
        // absorbs the rest.
        right->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));
        mainLayout->addLayout(right);
    }
};

}
