#include <QtCore/QByteArray>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

// The main of every GUI test: one QApplication on the main thread, headless unless the caller
// chose a platform (test discovery runs through it as well).
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
