/*
 * Builds the settings dialog in code and moves values between its widgets and the settings
 * structure given to it. The constructor creates the widgets, ties each setting to its widget in a
 * list of bindings and fills the widgets from that list; accept() walks the same list the other
 * way. Until then the structure is left alone, so a cancelled dialog changes nothing in it. The
 * index of the open tab travels separately, through the QSettings store, and is saved when the
 * dialog finishes, accepted or not.
 */
#include "SettingsWidget.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QSettings>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QCompleter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <type_traits>

namespace Zarovia::Gui {

namespace {

// The translation context of the texts below and also the object name of the dialog. Changing it
// would detach the existing translations.
const char* const g_context = "SettingsWidget";
const char* const g_group   = "SettingsWidget";
const char* const g_tabKey  = "tabIndex";

// Looks the text up at the moment of the call and returns the source text when no translator knows
// it. The dialog asks once, while it is built, so the translators must be installed before that.
QString text(const char* source)
{
    return QCoreApplication::translate(g_context, source);
}

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression. It serves layouts as well, since it needs no more than setObjectName().
template<class W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// The label has no parent yet; it gets one when the layout it is added to belongs to a widget. The
// same holds for the check boxes below.
QLabel* label(const char* name, const char* source)
{
    return named(new QLabel(text(source)), name);
}

QCheckBox* checkBox(const char* name, const char* source)
{
    return named(new QCheckBox(text(source)), name);
}

// A field that keeps its size hint is widened until its text and every list it offers show whole.
void widenToShow(QLineEdit* edit, const QStringList& offered)
{
    // The text is measured as it stands now, so the field must be filled before the call.
    const QFontMetrics metrics(edit->font());
    int                widest = metrics.horizontalAdvance(edit->text());
    for (const QString& item : offered)
        widest = std::max(widest, metrics.horizontalAdvance(item));
    // The size hint holds 17 "x" and the cursor; the field grows by what the text needs beyond that.
    const int room = 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    // With an "x" 6 pixels wide the room is 102; a widest text of 150 then adds 150 + 2 - 102 = 50
    // pixels. A text that fits adds nothing, because the difference is cut off at 0.
    edit->setMinimumWidth(edit->sizeHint().width() + std::max(0, widest + 2 - room));
}

}

// Pointers to the widgets that the dialog needs after they are built. They are null until
// setupUi() runs, and they own nothing: the widgets belong to the dialog through Qt's parent
// chain.
struct SettingsWidget::Ui {
    QTabWidget*       tabWidget = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    QSpinBox* spinBoxMusicVolume        = nullptr;
    QSpinBox* spinBoxEffectsVolume      = nullptr;
    QSpinBox* spinBoxBattleMovementTime = nullptr;
    QSpinBox* spinBoxBattleGeneralTime  = nullptr;
    QSpinBox* spinBoxShiftSpeed         = nullptr;
    QSpinBox* spinBoxLogLevel           = nullptr;

    QCheckBox* checkBoxDisplayPath          = nullptr;
    QCheckBox* checkBoxDisplayGrid          = nullptr;
    QCheckBox* checkBoxLogMoves             = nullptr;
    QCheckBox* checkBoxRetaliationHint      = nullptr;
    QCheckBox* checkBoxMassDamageHint       = nullptr;
    QCheckBox* checkBoxDeathHintsInCounters = nullptr;
    QCheckBox* checkBoxAbsRng               = nullptr;
    QCheckBox* checkBoxClampRng             = nullptr;

    QComboBox* comboBoxLocale   = nullptr;
    QLineEdit* gameDatabaseList = nullptr;
    QLineEdit* resourcesList    = nullptr;

    // A slider with its spin box; the slider steps by five of the spin box's units.
    static QHBoxLayout* sliderPair(
        const char* layoutName, const char* sliderName, const char* spinName, int maximum, QSpinBox*& spinBox)
    {
        auto* layout = named(new QHBoxLayout, layoutName);
        auto* slider = named(new QSlider(Qt::Horizontal), sliderName);
        spinBox      = named(new QSpinBox, spinName);
        spinBox->setRange(0, maximum);
        // The slider counts in fives: a maximum of 150 gives it the positions 0 to 30, and one of
        // 80 the positions 0 to 16.
        slider->setRange(0, maximum / 5);
        QSpinBox* spin = spinBox;
        // sliderMoved is emitted when the user drags, not when setValue() is called, and this
        // keeps the pair from rounding. Typing 73 puts the slider at 14 and leaves the spin box at
        // 73; with valueChanged here, the slider would answer and set it to 70.
        QObject::connect(slider, &QSlider::sliderMoved, spin, [spin](int value) { spin->setValue(value * 5); });
        // The whole division drops the remainder, so the spin box values 70 to 74 share the slider
        // position 14. After a drag this sets the position that the slider already has, and the
        // exchange ends.
        QObject::connect(
            spin, qOverload<int>(&QSpinBox::valueChanged), slider, [slider](int value) { slider->setValue(value / 5); });
        layout->addWidget(slider);
        layout->addWidget(spinBox);
        return layout;
    }

    // Creates the widgets and layouts and fills the pointers above, but puts no settings into
    // them. The order of the addTab() calls fixes the tab numbers 0 to 3, and the store keeps such
    // a number, so a tab inserted in between would shift the remembered one.
    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(g_context);
        dialog->resize(468, 298);
        dialog->setWindowTitle(text("Settings"));

        auto* mainLayout = named(new QVBoxLayout(dialog), "mainLayout");
        mainLayout->setSpacing(5);
        mainLayout->setContentsMargins(5, 5, 5, 5);
        tabWidget = named(new QTabWidget(dialog), "tabWidget");
        mainLayout->addWidget(tabWidget);

        auto* tabSound   = named(new QWidget, "tabSound");
        auto* formLayout = named(new QFormLayout(tabSound), "formLayout");
        formLayout->setRowWrapPolicy(QFormLayout::DontWrapRows);
        formLayout->addRow(label("label", "Music volume:"),
            sliderPair("horizontalLayout", "horizontalSliderMusicVolume", "spinBoxMusicVolume", 100, spinBoxMusicVolume));
        formLayout->addRow(label("label_2", "Effects volume:"),
            sliderPair("horizontalLayout_2", "horizontalSliderEffectsVolume", "spinBoxEffectsVolume", 100, spinBoxEffectsVolume));
        tabWidget->addTab(tabSound, text("Sound"));

        auto* tabBattleView = named(new QWidget, "tabBattleView");
        auto* battleLayout  = named(new QVBoxLayout(tabBattleView), "formLayoutW_2");
        auto* formLayout2   = named(new QFormLayout, "formLayout_2");
        formLayout2->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        formLayout2->setRowWrapPolicy(QFormLayout::DontWrapRows);
        formLayout2->setContentsMargins(0, 0, 0, 5);
        formLayout2->addRow(label("label_3", "Battle movement time %:"),
            sliderPair("horizontalLayout_3", "horizontalSliderBattleMovementTime", "spinBoxBattleMovementTime", 150,
                spinBoxBattleMovementTime));
        formLayout2->addRow(label("label_4", "Battle general anim. time %:"),
            sliderPair("horizontalLayout_4", "horizontalSliderBattleGeneralTime", "spinBoxBattleGeneralTime", 150,
                spinBoxBattleGeneralTime));
        formLayout2->addRow(label("label_5", "Reduce time holding SHIFT::"),
            sliderPair("horizontalLayout_5", "horizontalSliderShiftSpeed", "spinBoxShiftSpeed", 80, spinBoxShiftSpeed));
        auto* gridLayout = named(new QGridLayout, "gridLayout");
        gridLayout->setContentsMargins(0, 0, 0, 40);
        checkBoxDisplayPath          = checkBox("checkBoxDisplayPath", "Display path");
        checkBoxDisplayGrid          = checkBox("checkBoxDisplayGrid", "Display grid");
        checkBoxLogMoves             = checkBox("checkBoxLogMoves", "Log moves");
        checkBoxRetaliationHint      = checkBox("checkBoxRetaliationHint", "Retaliation hints");
        checkBoxMassDamageHint       = checkBox("checkBoxMassDamageHint", "Massive damage hints");
        checkBoxDeathHintsInCounters = checkBox("checkBoxDeathHintsInCounters", "Display death hints in counters");
        gridLayout->addWidget(checkBoxDisplayPath, 0, 0);
        gridLayout->addWidget(checkBoxDisplayGrid, 1, 0);
        gridLayout->addWidget(checkBoxLogMoves, 2, 0);
        gridLayout->addWidget(checkBoxRetaliationHint, 0, 1);
        gridLayout->addWidget(checkBoxMassDamageHint, 1, 1);
        gridLayout->addWidget(checkBoxDeathHintsInCounters, 2, 1);
        battleLayout->addLayout(formLayout2);
        // The stretch of 1 gives the spare height to the check boxes, so the sliders keep together
        // at the top.
        battleLayout->addLayout(gridLayout, 1);
        tabWidget->addTab(tabBattleView, text("Battle View"));

        auto* tabGlobal    = named(new QWidget, "tabGlobal");
        auto* globalLayout = named(new QVBoxLayout(tabGlobal), "formLayout_3w");
        globalLayout->addWidget(label("label_11", "<b>Warning</b>: all these require application restart!"));
        auto* formLayout3 = named(new QFormLayout, "formLayout_3");
        // The fields do not grow with the dialog, which is why the constructor widens the two line
        // edits itself.
        formLayout3->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
        spinBoxLogLevel = named(new QSpinBox, "spinBoxLogLevel");
        // The range has to be set before the value is loaded, since the spin box clamps a value to
        // the range it has at that moment.
        spinBoxLogLevel->setRange(1, 7);
        comboBoxLocale   = named(new QComboBox, "comboBoxLocale");
        gameDatabaseList = named(new QLineEdit, "gameDatabaseList");
        resourcesList    = named(new QLineEdit, "resourcesList");
        formLayout3->addRow(label("label_10", "Log level:"), spinBoxLogLevel);
        formLayout3->addRow(label("label_12", "Language:"), comboBoxLocale);
        formLayout3->addRow(label("label_13", "Game database load order:"), gameDatabaseList);
        formLayout3->addRow(label("label_6", "Resource files load order:"), resourcesList);
        // Row 4 is the first one after the four rows above; the expanding spacer in it pushes them
        // up. Another row added above would take row 4, and the spacer would then have to move
        // down.
        formLayout3->setItem(4, QFormLayout::LabelRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        globalLayout->addLayout(formLayout3);
        tabWidget->addTab(tabGlobal, text("App global"));

        auto* tabUi       = named(new QWidget, "tab");
        auto* formLayout4 = named(new QFormLayout(tabUi), "formLayout_4");
        checkBoxAbsRng    = checkBox("checkBoxAbsRng", "Show absolute value in Morale/Luck");
        checkBoxClampRng  = checkBox("checkBoxClampRng", "Clamp Morale/Luck to efffective numbers");
        formLayout4->setWidget(2, QFormLayout::FieldRole, checkBoxAbsRng);
        formLayout4->setWidget(3, QFormLayout::FieldRole, checkBoxClampRng);
        formLayout4->setItem(4, QFormLayout::LabelRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        formLayout4->setItem(4, QFormLayout::FieldRole, new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        tabWidget->addTab(tabUi, text("User interface"));

        auto* bottomLayout = named(new QHBoxLayout, "bottomLayout");
        buttonBox          = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel), "buttonBox");
        bottomLayout->addWidget(buttonBox);
        mainLayout->addLayout(bottomLayout);

        tabWidget->setCurrentIndex(2);
        // Searches the children of the dialog by object name, so it can run only after they are
        // named and sit in the dialog's layouts.
        QMetaObject::connectSlotsByName(dialog);
    }
};

// Both references must outlive the dialog: the bindings keep pointers into `data`, and the handler
// of the finished signal writes to `store`. The parent is the usual Qt owner and may be null.
SettingsWidget::SettingsWidget(QSettings& store, IAppSettings::AllSettings& data, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui>())
{
    // Takes the question-mark button for context help out of the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_ui->setupUi(this);
    Ui& ui = *m_ui;

    // One binding of a field to the widget that shows it.
    auto bind = [](auto& value, auto* widget) {
        using Widget = std::remove_pointer_t<decltype(widget)>;
        Binding binding;
        // The branch is picked at compile time from the widget's type, because `&value` is a
        // pointer to a bool, an int or a QString and fits only one of the members. Tying a check
        // box to an int does not compile. A widget of another type lands in the last branch and
        // has to be a line edit.
        if constexpr (std::is_same_v<Widget, QCheckBox>) {
            binding.kind      = Binding::CheckBox;
            binding.boolValue = &value;
            binding.checkBox  = widget;
        } else if constexpr (std::is_same_v<Widget, QSpinBox>) {
            binding.kind     = Binding::SpinBox;
            binding.intValue = &value;
            binding.spinBox  = widget;
        } else if constexpr (std::is_same_v<Widget, QComboBox>) {
            binding.kind        = Binding::ComboBox;
            binding.stringValue = &value;
            binding.comboBox    = widget;
        } else {
            binding.kind        = Binding::LineEdit;
            binding.stringValue = &value;
            binding.lineEdit    = widget;
        }
        return binding;
    };
    // The combo box is bound apart from the others because its binding also carries the list of
    // choices.
    Binding locale = bind(data.global.localeId, ui.comboBoxLocale);
    locale.items   = data.global.localeList;

    // The one list for both directions: a new setting needs its widget in Ui and one line here,
    // and is then both shown and written back. Each entry has its own field and its own widget, so
    // the order does not matter.
    m_bindings = {
        bind(data.sound.musicVolumePercent, ui.spinBoxMusicVolume),
        bind(data.sound.effectsVolumePercent, ui.spinBoxEffectsVolume),
        bind(data.battle.shiftSpeedupPercent, ui.spinBoxShiftSpeed),
        bind(data.battle.walkTimePercent, ui.spinBoxBattleMovementTime),
        bind(data.battle.otherTimePercent, ui.spinBoxBattleGeneralTime),
        bind(data.battle.displayGrid, ui.checkBoxDisplayGrid),
        bind(data.battle.displayPath, ui.checkBoxDisplayPath),
        bind(data.battle.logMoves, ui.checkBoxLogMoves),
        bind(data.battle.retaliationHint, ui.checkBoxRetaliationHint),
        bind(data.battle.massDamageHint, ui.checkBoxMassDamageHint),
        bind(data.battle.counterDamageHint, ui.checkBoxDeathHintsInCounters),
        bind(data.global.logLevel, ui.spinBoxLogLevel),
        locale,
        bind(data.global.databaseIdList, ui.gameDatabaseList),
        bind(data.global.resourcesList, ui.resourcesList),
        bind(data.ui.displayAbsMoraleLuck, ui.checkBoxAbsRng),
        bind(data.ui.clampAbsMoraleLuck, ui.checkBoxClampRng),
    };

    // Suggestions only: the fields accept other text too. The same lists later decide how wide the
    // fields become.
    const QStringList databases{"hota_base", "sod_base"};
    const QStringList resources{"sod_res,hd_res,hota_res", "hota_res,sod_res,hd_res"};
    ui.gameDatabaseList->setCompleter(new QCompleter(databases, this));
    ui.resourcesList->setCompleter(new QCompleter(resources, this));

    // accept() is virtual, so the OK button ends up in the override below, which writes the
    // settings. Cancel writes none of them.
    connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    store.beginGroup(g_group);
    // With nothing stored, the empty QVariant turns into 0 and the first tab opens, in place of
    // the one chosen in setupUi().
    ui.tabWidget->setCurrentIndex(store.value(g_tabKey, QVariant()).toInt());
    store.endGroup();
    // finished is emitted after OK as well as after Cancel, so the tab is remembered in both
    // cases. Each beginGroup() needs its endGroup(), or later users of the same store would read
    // and write inside this group.
    connect(this, &QDialog::finished, this, [this, &store] {
        store.beginGroup(g_group);
        store.setValue(g_tabKey, m_ui->tabWidget->currentIndex());
        store.endGroup();
    });

    for (const Binding& binding : m_bindings) {
        switch (binding.kind) {
            case Binding::CheckBox: binding.checkBox->setChecked(*binding.boolValue); break;
            // A value outside the spin box's range is clamped: a stored volume of 120 shows as
            // 100, and OK then writes 100 back.
            case Binding::SpinBox: binding.spinBox->setValue(*binding.intValue); break;
            case Binding::ComboBox:
                binding.comboBox->addItems(binding.items);
                // The items must be added first, since an index means nothing in an empty box. A
                // locale that is not in the list gives -1, which selects nothing.
                binding.comboBox->setCurrentIndex(int(binding.items.indexOf(*binding.stringValue)));
                break;
            case Binding::LineEdit: binding.lineEdit->setText(*binding.stringValue); break;
        }
    }
    // Comes after the loop, because the width depends on the loaded texts as well as on the
    // suggestions.
    widenToShow(ui.gameDatabaseList, databases);
    widenToShow(ui.resourcesList, resources);
}

// Defined here, where Ui is a complete type, so that the owning pointer can delete it.
SettingsWidget::~SettingsWidget() = default;

void SettingsWidget::accept()
{
    // The base call hides the dialog and emits accepted and finished before the loop below has
    // run, so a handler of these signals still finds the old values in the structure. Code that
    // waits for exec() to return finds the new ones.
    QDialog::accept();
    for (const Binding& binding : m_bindings) {
        switch (binding.kind) {
            case Binding::CheckBox: *binding.boolValue = binding.checkBox->isChecked(); break;
            case Binding::SpinBox: *binding.intValue = binding.spinBox->value(); break;
            // The text shown is stored, not its index, so the setting does not depend on the order
            // of the list.
            case Binding::ComboBox: *binding.stringValue = binding.comboBox->currentText(); break;
            case Binding::LineEdit: *binding.stringValue = binding.lineEdit->text(); break;
        }
    }
}

// The base class treats closing a visible dialog as a rejection: the edits are dropped, while the
// finished signal still saves the tab.
void SettingsWidget::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
}

}
