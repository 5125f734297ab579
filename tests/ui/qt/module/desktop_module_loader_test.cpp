// The desktop module as the program loads it: its factory found and working, in a program that
// exports the dialog model the way zelt-gui does; and what is no usable module.
#include "ui/startup/desktop_module_loader.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace ui {
namespace {

TEST(DesktopModule, LoadsAndMakesTheDesktopFrontEnd) {
    // Loads the built module from its path. A null factory fails the test at once, with the
    // problem text as the message.
    const FrontEndModule module = load_front_end_module(ZELT_DESKTOP_MODULE_PATH);
    ASSERT_NE(module.factory, nullptr) << module.problem;
    EXPECT_EQ(module.problem, "");

    // The factory returns a new front end, which the unique_ptr owns from here on.
    std::unique_ptr<FrontEnd> front_end(module.factory());
    ASSERT_NE(front_end, nullptr);
    EXPECT_STREQ(front_end->name(), "desktop");
    // Base units for the given font description must come out positive in both directions.
    const model::BaseUnits units = front_end->base_units({"MS Sans Serif", 8, 400, false});
    EXPECT_GT(units.x, 0);
    EXPECT_GT(units.y, 0);

    // Loading the same path a second time yields the same factory address.
    EXPECT_EQ(load_front_end_module(ZELT_DESKTOP_MODULE_PATH).factory, module.factory);
}

// Describes one unusable module. file_text is written to the path unless it is null, and
// problem_part must appear in the problem along with the path.
struct UnusableCase {
    const char* name;
    const char* file_text; // null: no file at all
    const char* problem_part;
};

class UnusableModule : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableModule, SaysWhyAndGivesNoFactory) {
    const UnusableCase& c = GetParam();
    test_support::TempFolder folder;
    // The file has the module's expected name, so only its contents, or its absence, make it
    // unusable.
    const std::string path = (folder.path() / "zelt-gui-desktop.so").string();
    if (c.file_text != nullptr)
        std::ofstream(path) << c.file_text;

    const FrontEndModule module = load_front_end_module(path);
    EXPECT_EQ(module.factory, nullptr);
    EXPECT_NE(module.problem.find(path), std::string::npos) << module.problem;
    EXPECT_NE(module.problem.find(c.problem_part), std::string::npos) << module.problem;
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableModule,
                         ::testing::Values(UnusableCase{"missing", nullptr, "No such file"},
                                           UnusableCase{"not_a_shared_object", "text, not code\n",
                                                        "cannot load"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopModule, LooksBesideTheProgramThenInItsLibraryFolder) {
    // For a program in /opt/zelt/bin, the first path lies beside it. The second starts with the
    // same /opt/zelt/ prefix (rfind at position 0 tests the start) and contains no "..".
    const std::vector<std::string> paths = desktop_module_paths("/opt/zelt/bin");
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], "/opt/zelt/bin/zelt-gui-desktop.so");
    EXPECT_EQ(paths[1].rfind("/opt/zelt/", 0), 0u) << paths[1];
    EXPECT_NE(paths[1].find("/zelt-gui/zelt-gui-desktop.so"), std::string::npos) << paths[1];
    EXPECT_EQ(paths[1].find(".."), std::string::npos) << paths[1];
}

} // namespace
} // namespace ui
