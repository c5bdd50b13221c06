#include "QtTestUtils.hpp"

#include <QtCore/QByteArray>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

// The main of every GUI test: one QApplication on the main thread, headless unless the caller
// chose a platform (test discovery runs through it as well). A dialog the modal dialog handler
// finds left open fails the running test.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Zarovia::Testing::ModalDialogHandler::failureReporter() = [](const QString& message) {
        ADD_FAILURE() << message.toStdString();
    };
    return RUN_ALL_TESTS();
}
