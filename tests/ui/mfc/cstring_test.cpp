// CString formatting, string-table loading and comparisons.
#include "tests/support/headless/session.h"
#include "ui/mfc/mfc.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringTest, FormatTakesCStringsCharPointersAndNumbers) {
    CString name = "COM";
    char buffer[8] = "T99";
    CString s;
    // The arguments trace into the result one by one: "%s" takes the CString name directly and
    // gives "COM", "%d" gives 5, the second "%s" takes the char array "T99", "%.1f" rounds 77.04
    // to "77.0", and "%%" becomes one percent sign.
    s.Format("%s%d:%s %.1f %%", name, 5, buffer, 77.04);
    EXPECT_EQ(s, "COM5:T99 77.0 %");
    s.Format(" ");
    EXPECT_EQ(s, " ");
    s.Format("%s", "100%"); // a percent sign in an argument stays as it is
    EXPECT_EQ(s, "100%");
}

// The result must be 5002 characters: 5000 x's plus the two brackets. Any clipping of long output
// would show up as a shorter length.
TEST(CStringTest, FormatKeepsLongOutputWhole) {
    const std::string long_text(5000, 'x');
    CString s;
    s.Format("[%s]", long_text.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
}

TEST(CStringTest, LoadStringUsesTheModuleOrTheOverride) {
    static constexpr ui::res::StringEntry strings[] = {{101, "&About..."}};
    const ui::res::Module module{
        .language = 1033, .dialogs = {}, .strings = strings, .icons = {}, .version = nullptr};
    ui::headless::Session session(&module);
    CString s = "unchanged";
    // An id missing from the module's string table makes LoadString return false and leaves the
    // old contents in place.
    EXPECT_FALSE(s.LoadString(999));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, "&About...");
    // The installed lookup answers before the module table does, even for 101. An empty string
    // still counts as found, so LoadString returns true and the CString becomes empty.
    ui::res::install_string_lookup([](int) { return std::optional<std::string>(""); });
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_TRUE(s.IsEmpty());
    // Installing an empty function undoes the override, so it does not outlive this test.
    ui::res::install_string_lookup({});
}

TEST(CStringTest, ComparesAndConverts) {
    CString a = "abc";
    const char* p = a;
    EXPECT_STREQ(p, "abc");
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE(a != CString("abd"));
    EXPECT_EQ(a + "d", "abcd");
    CString empty;
    EXPECT_TRUE(empty.IsEmpty());
    // An empty CString still converts to a real empty C string, which EXPECT_STREQ compares as "".
    EXPECT_STREQ(static_cast<LPCTSTR>(empty), "");
}

} // namespace
