#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Window test programs (tests/toolkit/<area> -> test_toolkit_<area>) always get
// a QApplication: the ctest environment of a discovered test holds one entry only.
bool isWindowTestProgram(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name != nullptr ? name + 1 : path;
    return std::strncmp(name, "test_toolkit_", 13) == 0 && std::strncmp(name, "test_toolkit_services_", 22) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // GUI tests run offscreen; every other test only needs a core event loop.
    if (std::getenv("TOOLKIT_TEST_GUI") != nullptr || (argc > 0 && isWindowTestProgram(argv[0]))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
