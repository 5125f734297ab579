// zelt-rc's output, compiled into this test at build time, holds what the compiler reads from
// the same script at run time, field by field.
#include "tools/rc/rc_compiler.h"
#include "ui/res/module.h"

#include <gtest/gtest.h>

#include <string_view>

// Defined by the generated source that is built into this test, at global scope as declared here.
const ui::res::Module& SampleResources();

namespace tools::rc {
namespace {

// Reads and compiles the same script from disk at run time, passing the directory list
// {ZELT_RC_ICON_DIR}. Failures are recorded with EXPECT, so the test goes on and compares against
// an empty Module.
Module compile_sample() {
    const std::string script = std::string(ZELT_RC_SAMPLE_DIR) + "/sample.rc";
    const auto text = read_disk_file(script);
    EXPECT_TRUE(text) << script;
    auto result = compile(text.value_or(""), script, read_disk_file, {ZELT_RC_ICON_DIR});
    EXPECT_TRUE(result.module) << result.error;
    return result.module.value_or(Module{});
}

// Every field of every dialog, control, string, icon and version entry is compared one by one. The
// scoped traces name the dialog id and the control index, so a mismatch points at the exact item.
TEST(RcGeneratedTest, TheTablesHoldWhatTheScriptSays) {
    const Module expected = compile_sample();
    const ui::res::Module& generated = SampleResources();

    EXPECT_EQ(generated.language, expected.language);
    // Asserting on the counts before the loops keeps them from indexing past the end of the
    // generated tables.
    ASSERT_EQ(generated.dialogs.size(), expected.dialogs.size());
    for (std::size_t i = 0; i < expected.dialogs.size(); ++i) {
        const Dialog& want = expected.dialogs[i];
        const auto& got = generated.dialogs[i];
        SCOPED_TRACE("dialog " + std::to_string(want.id));
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.extended, want.extended);
        EXPECT_EQ(got.size.width, want.size.width);
        EXPECT_EQ(got.size.height, want.size.height);
        EXPECT_EQ(got.position.x, want.position.x);
        EXPECT_EQ(got.position.y, want.position.y);
        EXPECT_EQ(got.caption, want.caption);
        EXPECT_EQ(got.font.face, want.font.face);
        EXPECT_EQ(got.font.point_size, want.font.point_size);
        EXPECT_EQ(got.font.weight, want.font.weight);
        EXPECT_EQ(got.font.italic, want.font.italic);
        EXPECT_EQ(got.font.charset, want.font.charset);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.ex_style, want.ex_style);
        ASSERT_EQ(got.controls.size(), want.controls.size());
        for (std::size_t c = 0; c < want.controls.size(); ++c) {
            const Control& w = want.controls[c];
            const auto& g = got.controls[c];
            SCOPED_TRACE("control " + std::to_string(c));
            EXPECT_EQ(g.class_name, w.class_name);
            EXPECT_EQ(g.id, w.id);
            EXPECT_EQ(g.text, w.text);
            EXPECT_EQ(g.rect.x, w.rect.x);
            EXPECT_EQ(g.rect.y, w.rect.y);
            EXPECT_EQ(g.rect.width, w.rect.width);
            EXPECT_EQ(g.rect.height, w.rect.height);
            EXPECT_EQ(g.style, w.style);
            EXPECT_EQ(g.ex_style, w.ex_style);
        }
    }

    ASSERT_EQ(generated.strings.size(), expected.strings.size());
    for (std::size_t i = 0; i < expected.strings.size(); ++i) {
        EXPECT_EQ(generated.strings[i].id, expected.strings[i].id);
        EXPECT_EQ(generated.strings[i].text, expected.strings[i].text);
    }
    // The odd characters survive the trip as bytes.
    EXPECT_EQ(generated.find_string(301), std::string_view("?\?= 100% A"));
    EXPECT_EQ(generated.find_string(302), std::string_view());

    ASSERT_EQ(generated.icons.size(), expected.icons.size());
    for (std::size_t i = 0; i < expected.icons.size(); ++i) {
        EXPECT_EQ(generated.icons[i].id, expected.icons[i].id);
        // The four-iterator std::equal also fails when the lengths differ, so a truncated icon is
        // caught.
        EXPECT_TRUE(
            std::equal(generated.icons[i].ico_file.begin(), generated.icons[i].ico_file.end(),
                       expected.icons[i].ico_file.begin(), expected.icons[i].ico_file.end()));
    }

    // The compiled module holds the version as an optional and the generated one as a pointer,
    // hence the two different checks.
    ASSERT_TRUE(expected.version);
    ASSERT_NE(generated.version, nullptr);
    const Version& want = *expected.version;
    const ui::res::VersionInfo& got = *generated.version;
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.file_version, want.file_version);
    EXPECT_EQ(got.product_version, want.product_version);
    EXPECT_EQ(got.file_flags_mask, want.file_flags_mask);
    EXPECT_EQ(got.file_flags, want.file_flags);
    EXPECT_EQ(got.file_os, want.file_os);
    EXPECT_EQ(got.file_type, want.file_type);
    EXPECT_EQ(got.file_subtype, want.file_subtype);
    EXPECT_EQ(got.string_block, want.string_block);
    ASSERT_EQ(got.strings.size(), want.strings.size());
    for (std::size_t i = 0; i < want.strings.size(); ++i) {
        EXPECT_EQ(got.strings[i].key, want.strings[i].key);
        EXPECT_EQ(got.strings[i].value, want.strings[i].value);
    }
    EXPECT_TRUE(std::equal(got.translation.begin(), got.translation.end(), want.translation.begin(),
                           want.translation.end()));
}

} // namespace
} // namespace tools::rc
