/*
 * Checks that view settings survive a trip through JSON and that the check box panel edits them in
 * place. The record tests write settings to text, where only stored fields that differ from their
 * defaults appear, and read text back, where missing keys return to their defaults. The widget
 * tests click boxes found by their label, then look at the bound record and count the dataChanged
 * signals. They also cover the other direction, in which the record changes first and needUpdateUI
 * refreshes the boxes.
 */
#include "ViewSettings.hpp"
#include "ViewSettingsWidget.hpp"

#include "QtTestUtils.hpp"

#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <QtWidgets/QCheckBox>

#include <gtest/gtest.h>

#include <string>

using namespace Zarovia;

namespace {

// Starts from a default record, so the result depends on the JSON alone; the test that needs
// leftover values calls readViewSettings itself.
ViewSettings read(const std::string& json)
{
    ViewSettings settings;
    readViewSettings(Kestrum::readJsonFromBuffer(json), settings);
    return settings;
}

// The text has no whitespace and its keys come out in alphabetical order, whatever order the
// fields were set in, so whole strings can be compared.
std::string written(const ViewSettings& settings)
{
    return Kestrum::writeJsonToBuffer(writeViewSettings(settings), false);
}

// Searches all descendants and returns the first box whose label matches exactly, or nullptr; a
// changed label therefore breaks these tests.
QCheckBox* box(QWidget* panel, const QString& text)
{
    for (QCheckBox* candidate : panel->findChildren<QCheckBox*>())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

}

TEST(ViewSettings, DefaultsWriteTwoEmptyObjectsAndChangesOnlyTheirKeys)
{
    const ViewSettings defaults;
    EXPECT_EQ(written(defaults), R"({"paintSettings":{},"renderSettings":{}})");

    // Seven fields are changed but only two reach the text: inspectByHover at the root and grid
    // inside paintSettings. The tile size, quick zoom and both filters are left out just like the
    // strict flag.
    ViewSettings changed;
    changed.m_paintSettings.m_grid           = false;
    changed.m_inspectByHover                 = true;
    changed.m_renderSettings.m_strict        = true; // run time: never stored
    changed.m_paintSettings.m_quickZoom      = true;
    changed.m_paintSettings.m_tileSize       = 16;
    changed.m_paintSettings.m_layerFilter    = {3};
    changed.m_paintSettings.m_genLayerFilter = "z";
    EXPECT_EQ(written(changed), R"({"inspectByHover":true,"paintSettings":{"grid":false},"renderSettings":{}})");

    // Together with the two keys above, this covers the stored fields. Each value is set away from
    // its default, since a default value would not be written.
    ViewSettings all;
    all.m_renderSettings.m_reserved        = false;
    all.m_paintSettings.m_viewScalePercent = 43;
    all.m_paintSettings.m_doubleScale      = true;
    all.m_paintSettings.m_animateTerrain   = true;
    all.m_paintSettings.m_animateObjects   = false;
    all.m_paintSettings.m_gridOnTop        = true;
    all.m_paintSettings.m_blockMask        = true;
    all.m_paintSettings.m_overlay          = false;
    all.m_paintSettings.m_gridOpacity      = 200;
    const std::string text                 = written(all);
    EXPECT_EQ(text,
        R"({"paintSettings":{"animateObjects":false,"animateTerrain":true,"blockMask":true,"doubleScale":true,)"
        R"("gridOnTop":true,"gridOpacity":200,"overlay":false,"viewScalePercent":43},"renderSettings":{"reserved":false}})");
    // Writing what was read must give the same text, which shows that reader and writer agree on
    // each of these keys.
    EXPECT_EQ(written(read(text)), text);
}

TEST(ViewSettings, ReadingResetsToTheDefaultsAndConvertsScalars)
{
    ViewSettings settings;
    // These values differ from the defaults and have no key in the JSON below, so they show
    // whether reading resets the record or merges into it. Fields that are never stored are reset
    // too.
    settings.m_paintSettings.m_tileSize   = 16;
    settings.m_paintSettings.m_attrFilter = {1};
    settings.m_paintSettings.m_quickZoom  = true;
    settings.m_renderSettings.m_strict    = true;
    settings.m_paintSettings.m_blockMask  = true;
    readViewSettings(Kestrum::readJsonFromBuffer(R"({"paintSettings":{"grid":false},"unknown":1})"), settings);
    EXPECT_FALSE(settings.m_paintSettings.m_grid);
    EXPECT_FALSE(settings.m_paintSettings.m_blockMask);
    EXPECT_EQ(settings.m_paintSettings.m_tileSize, 32);
    EXPECT_TRUE(settings.m_paintSettings.m_attrFilter.empty());
    EXPECT_FALSE(settings.m_paintSettings.m_quickZoom);
    EXPECT_FALSE(settings.m_renderSettings.m_strict);
    EXPECT_TRUE(settings.m_renderSettings.m_reserved);
    EXPECT_FALSE(settings.m_inspectByHover);

    // Numbers lose their fraction, 75.9 becoming 75; a string gives 0 even when it holds digits,
    // and true counts as 1.
    EXPECT_EQ(read(R"({"paintSettings":{"viewScalePercent":75.9}})").m_paintSettings.m_viewScalePercent, 75);
    EXPECT_EQ(read(R"({"paintSettings":{"viewScalePercent":"50"}})").m_paintSettings.m_viewScalePercent, 0);
    EXPECT_EQ(read(R"({"paintSettings":{"gridOpacity":true}})").m_paintSettings.m_gridOpacity, 1);
    // The values are pasted unquoted into the JSON, so only the one with escaped quotes is a
    // string. Any tested number other than zero reads as true, even 0.5, while the string reads as
    // false.
    const struct {
        const char* value;
        bool        grid;
    } grids[] = {{"0", false}, {"2", true}, {"0.5", true}, {"\"yes\"", false}, {"true", true}};
    for (const auto& g : grids)
        EXPECT_EQ(read(std::string(R"({"paintSettings":{"grid":)") + g.value + "}}").m_paintSettings.m_grid, g.grid) << g.value;
    EXPECT_TRUE(read(R"({"inspectByHover":1})").m_inspectByHover);

    // A nested value that is no map, or a field that is no scalar, is the tree's error.
    EXPECT_THROW(read(R"({"paintSettings":[]})"), std::runtime_error);
    EXPECT_THROW(read(R"({"paintSettings":{"grid":{}}})"), std::runtime_error);
}

TEST(ViewSettingsWidget, BoxesEditTheRecordInPlace)
{
    ViewSettings settings;
    // Block mask is off by default; turning it on before the panel is built shows that the boxes
    // start from the record and not from fixed defaults.
    settings.m_paintSettings.m_blockMask = true;
    ViewSettingsWidget panel(&settings, nullptr);
    const QStringList  texts{"Show grid", "Draw grid on top", "Show block mask", "Show overlays", "Animate objects",
        "Animate terrain", "Inspect by hover"};
    // Matched to the labels by index, so both lists must keep the same order.
    const bool         shown[] = {true, false, true, true, true, false, false};
    for (int i = 0; i < texts.size(); ++i) {
        QCheckBox* check = box(&panel, texts[i]);
        ASSERT_NE(check, nullptr) << texts[i].toStdString();
        EXPECT_EQ(check->isChecked(), shown[i]) << texts[i].toStdString();
    }
    EXPECT_EQ(panel.findChildren<IEditor*>().size(), 7);

    int changes = 0;
    // The panel itself must report each edit once, although the edit happens in one of its child
    // editors.
    QObject::connect(&panel, &IEditor::dataChanged, [&] { ++changes; });
    QCheckBox* grid = box(&panel, "Show grid");
    grid->click();
    EXPECT_FALSE(settings.m_paintSettings.m_grid);
    grid->click();
    EXPECT_TRUE(settings.m_paintSettings.m_grid);
    EXPECT_EQ(changes, 2);
    box(&panel, "Inspect by hover")->click();
    EXPECT_TRUE(settings.m_inspectByHover);
    EXPECT_EQ(changes, 3);

    // Changed behind the panel's back: shown again on request, with no change reported.
    settings.m_paintSettings.m_animateTerrain = true;
    settings.m_paintSettings.m_overlay        = false;
    // The panel holds a pointer to the record and cannot notice direct writes; this signal makes
    // it read the values again.
    emit panel.needUpdateUI();
    EXPECT_TRUE(box(&panel, "Animate terrain")->isChecked());
    EXPECT_FALSE(box(&panel, "Show overlays")->isChecked());
    EXPECT_EQ(changes, 3);
}

TEST(ViewSettingsWidget, CheckBoxEditorWritesItsBoolOnClickOnly)
{
    bool           value = true;
    CheckBoxEditor editor(&value, "Flag", nullptr);
    QCheckBox*     check = editor.findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isChecked());
    int changes = 0;
    QObject::connect(&editor, &IEditor::dataChanged, [&] { ++changes; });
    // setChecked changes the box without emitting clicked, so box and value now disagree: the box
    // shows false, the value is still true.
    check->setChecked(false); // not a click
    EXPECT_TRUE(value);
    // The click turns the box from false back to true and writes that. The value was true already,
    // yet the change is still reported once.
    check->click();
    EXPECT_TRUE(value == check->isChecked());
    EXPECT_EQ(changes, 1);
    value = false;
    // Refreshing goes from value to box only, so the counter stays at 1.
    emit editor.needUpdateUI();
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(changes, 1);
}
