#include <QGuiApplication>

#include <gtest/gtest.h>

// The fixtures draw sprites through Qt.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
