// Data exchange: the int field's accepted forms, the prompt and focus on failure, and the
// controls after a failing one left unread.
#include "tests/ui/support/test_dialog_fixture.h"
#include "tests/ui/support/test_dialogs.h"
#include "tests/support/headless/session.h"

#include <gtest/gtest.h>

#include <optional>

namespace ui::test {
namespace {

// One case for parse_int_field: the raw field text and the result expected for it. Rejected text
// expects nullopt. The name labels the generated test.
struct IntFieldCase {
    const char* name;
    const char* text;
    std::optional<int> value;
};

class IntFieldTest : public ::testing::TestWithParam<IntFieldCase> {};

TEST_P(IntFieldTest, Parses) {
    // Comparing whole optionals means a rejected text must give nullopt, not some fallback number
    // such as 0.
    EXPECT_EQ(mfc::parse_int_field(GetParam().text), GetParam().value) << GetParam().name;
}

// Accepted forms: blanks or tabs around the number, and one sign written right before the digits,
// across the full 32-bit range. Rejected forms: nothing but blanks or a sign, any letter or inner
// blank, values past 2147483647, and a trailing newline. int_min is written as -2147483647 - 1
// because 2147483648 alone does not fit in an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntFieldTest,
    ::testing::Values(IntFieldCase{"plain", "7", 7}, IntFieldCase{"blanks_around", " 12 ", 12},
                      IntFieldCase{"tab_and_minus", "\t-3", -3}, IntFieldCase{"plus", "+4", 4},
                      IntFieldCase{"empty", "", std::nullopt},
                      IntFieldCase{"blank_only", "  ", std::nullopt},
                      IntFieldCase{"sign_only", "-", std::nullopt},
                      IntFieldCase{"letters", "abc", std::nullopt},
                      IntFieldCase{"trailing_letters", "12abc", std::nullopt},
                      IntFieldCase{"inner_blank", "1 2", std::nullopt},
                      IntFieldCase{"blank_after_sign", "- 3", std::nullopt},
                      IntFieldCase{"int_max", "2147483647", 2147483647},
                      IntFieldCase{"int_min", "-2147483648", -2147483647 - 1},
                      IntFieldCase{"above_int_max", "2147483648", std::nullopt},
                      IntFieldCase{"far_too_large", "99999999999", std::nullopt},
                      IntFieldCase{"newline", "5\n", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixture provides m_dlg, the dialog() model and m_session with its recorded message boxes.
class ExchangeTest : public TestDialogTest {};

// Before any input, the controls already show the members' starting values, so opening the dialog
// ran an exchange from members to controls.
TEST_F(ExchangeTest, InitialisationWritesTheMembersOut) {
    EXPECT_EQ(dialog().text(IDC_NAME), "first");
    EXPECT_EQ(dialog().text(IDC_NUMBER), "7");
    EXPECT_EQ(dialog().text(IDC_NOTE), "note");
}

TEST_F(ExchangeTest, ReadsEveryControlWhenAllAreValid) {
    headless::DialogDriver d(dialog());
    d.type_into(IDC_NAME, "second");
    // The blanks around -42 are accepted and stripped, as in the blanks_around case.
    d.type_into(IDC_NUMBER, " -42 ");
    d.type_into(IDC_NOTE, "typed");
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_strName, "second");
    EXPECT_EQ(m_dlg.m_nNumber, -42);
    EXPECT_EQ(m_dlg.m_strNote, "typed");
    EXPECT_TRUE(m_session.front_end().message_boxes().empty());
}

// 99999999999 is out of int range. The exchange reads controls in order and stops at the failing
// number field, so only the name before it is stored.
TEST_F(ExchangeTest, ABadNumberPromptsFocusesAndStopsTheExchange) {
    headless::DialogDriver d(dialog());
    d.type_into(IDC_NAME, "second");
    d.type_into(IDC_NUMBER, "99999999999");
    d.type_into(IDC_NOTE, "typed");
    EXPECT_FALSE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_strName, "second"); // before the failing control
    EXPECT_EQ(m_dlg.m_nNumber, 7);        // unchanged
    EXPECT_EQ(m_dlg.m_strNote, "note");   // never read
    // There is exactly one prompt, owned by the IDD_TEST dialog, and focus moves back to the bad
    // field.
    ASSERT_EQ(m_session.front_end().message_boxes().size(), 1u);
    EXPECT_EQ(m_session.front_end().message_boxes()[0].text, "Please enter an integer.");
    EXPECT_EQ(m_session.front_end().message_boxes()[0].owner_template_id, IDD_TEST);
    EXPECT_EQ(dialog().focus_id(), IDC_NUMBER);
    const auto* number = dialog().find(IDC_NUMBER);
    // The selection covers the whole text, so the next keystroke replaces the bad number.
    EXPECT_EQ(number->selection_end - number->selection_begin, number->text.size());
}

// The first OK with "12abc" fails and keeps the dialog open. The second, with "12", ends it with
// IDOK and stores 12. A total of one message box shows that only the failed attempt prompted.
TEST_F(ExchangeTest, OkClosesOnlyWithAValidNumber) {
    headless::DialogDriver d(dialog());
    d.type_into(IDC_NUMBER, "12abc");
    d.click(IDOK);
    EXPECT_FALSE(dialog().ended());
    d.type_into(IDC_NUMBER, "12");
    d.click(IDOK);
    EXPECT_TRUE(dialog().ended());
    EXPECT_EQ(dialog().result(), IDOK);
    EXPECT_EQ(m_dlg.m_nNumber, 12);
    EXPECT_EQ(m_session.front_end().message_boxes().size(), 1u);
}

// UpdateData(FALSE) writes members out to controls. INT_MIN has to come out in full as
// "-2147483648".
TEST_F(ExchangeTest, WritingOutUsesPercentD) {
    m_dlg.m_nNumber = -2147483647 - 1;
    EXPECT_TRUE(m_dlg.UpdateData(FALSE));
    EXPECT_EQ(dialog().text(IDC_NUMBER), "-2147483648");
}

} // namespace
} // namespace ui::test
