// The widgets demo as a user runs it: the program as a process, and its window in the test process.

#include "DarkFrame.hpp"
#include "DemoWindow.hpp"
#include "FlatButton.hpp"
#include "HeroLevelupDialog.hpp"
#include "PixmapFit.hpp"

#include "ProviderTestServices.hpp"
#include "QtTestUtils.hpp"
#include "TestUtils.hpp"
#include "ToolProcess.hpp"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(WidgetsDemo, ShowsTheFirstHeroOfTheConfiguredDatabase)
{
    Zarovia::Testing::TempDir home;
    std::filesystem::create_directories(home.path() / "data/Zarovia");
    std::ofstream(home.path() / "data/Zarovia/AppConfig.ini") << "[global]\ndatabaseIdList=sod_base\n";

    const auto         result = Zarovia::Testing::runToolUntil(ZR_WIDGETS_DEMO, {}, home.path(), " estimated");
    const std::string& err    = result.err;
    EXPECT_NE(err.find("WidgetsDemo: hero sod.hero."), std::string::npos) << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(err.find("Program stopped by an error"), std::string::npos) << err;
}

// Before an import the level-up dialog's pictures are the tiles that name them, each at the size of
// its picture, in a frame of that size: the hero's portrait, the experience picture and the skills.
TEST(WidgetsDemo, TheLevelUpDialogShowsItsPlaceholdersAtTheirSize)
{
    using namespace Zarovia;
    Testing::ProviderTestServices services;
    WidgetsDemo::DemoWindow       window(services.get(), services.get()->database());
    window.show();
    QPushButton* levelUp = nullptr;
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == "Level-up")
            levelUp = button;
    ASSERT_NE(levelUp, nullptr);

    std::vector<QSize>          framed, frames; // the pictures of the framed labels and the labels' sizes
    std::vector<QSize>          skills;         // the icons of the visible choice buttons
    Testing::ModalDialogHandler handler([&](QDialog* dialog) {
        ASSERT_NE(qobject_cast<Gui::HeroLevelupDialog*>(dialog), nullptr);
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // The flat labels beside the portrait have no frame to stand empty.
            if (!dynamic_cast<const Gui::DarkFrameLabelIcon*>(label) || dynamic_cast<const Gui::FlatLabelIcon*>(label))
                continue;
            framed.push_back(label->pixmap(Qt::ReturnByValue).size());
            frames.push_back(label->size());
        }
        for (const Gui::FlatButton* button : dialog->findChildren<Gui::FlatButton*>())
            if (button->isVisible() && button->size() == QSize(42, 42))
                skills.push_back(button->icon().availableSizes().value(0));
        dialog->accept();
    });
    QTest::mouseClick(levelUp, Qt::LeftButton);
    EXPECT_EQ(handler.runs(), 1);
    EXPECT_EQ(framed, (std::vector<QSize>{Gui::PictureSize::portraitLarge, Gui::PictureSize::statIcon}));
    EXPECT_EQ(
        frames, (std::vector<QSize>{Gui::PictureSize::portraitLarge + QSize(4, 4), Gui::PictureSize::statIcon + QSize(4, 4)}));
    ASSERT_FALSE(skills.empty());
    for (const QSize& icon : skills)
        EXPECT_EQ(icon, Gui::PictureSize::icon);
}

}
