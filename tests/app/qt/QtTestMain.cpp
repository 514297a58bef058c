// The Qt tests' entry: one application object for every test, on a display-less platform.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before the application object exists, so the tests run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
