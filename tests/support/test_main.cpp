#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Window tests (TOOLKIT_TEST_GUI_PROGRAM) run offscreen; every other test only needs a core event loop.
#ifdef TOOLKIT_TEST_GUI_PROGRAM
    const bool gui = true;
#else
    const bool gui = std::getenv("TOOLKIT_TEST_GUI") != nullptr;
#endif
    if (gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
