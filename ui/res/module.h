// The resources of a program as data: dialog templates, strings, icons and version information,
// as constexpr tables that the resource compiler emits, and where the dialog layer finds them at
// run time. Every text and list is a view into those tables.
#pragma once

#include "ui/model/dialog_template.h"
#include "ui/model/icon.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui::res {

struct StringEntry {
    int id = 0;
    std::string_view text;
};

struct IconEntry {
    int id = 0;
    std::span<const std::uint8_t> ico_file; // the .ico file's bytes, decoded on first use
};

struct VersionString {
    std::string_view key;
    std::string_view value;
};

struct VersionInfo {
    int id = 1;
    std::array<std::uint16_t, 4> file_version{};
    std::array<std::uint16_t, 4> product_version{};
    std::uint32_t file_flags_mask = 0;
    std::uint32_t file_flags = 0;
    std::uint32_t file_os = 0;
    std::uint32_t file_type = 0;
    std::uint32_t file_subtype = 0;
    std::string_view string_block; // e.g. "040904B0"
    std::span<const VersionString> strings;
    std::span<const std::uint32_t> translation; // language, code page pairs
};

struct Module {
    int language = 0; // e.g. 1033
    std::span<const model::DialogTemplate> dialogs;
    std::span<const StringEntry> strings;
    std::span<const IconEntry> icons;
    const VersionInfo* version = nullptr; // null when the script has none

    constexpr const model::DialogTemplate* find_dialog(int id) const {
        for (const auto& d : dialogs)
            if (d.id == id)
                return &d;
        return nullptr;
    }
    constexpr std::optional<std::string_view> find_string(int id) const {
        for (const auto& s : strings)
            if (s.id == id)
                return s.text;
        return std::nullopt;
    }
    constexpr const IconEntry* find_icon(int id) const {
        for (const auto& i : icons)
            if (i.id == id)
                return &i;
        return nullptr;
    }
};

// The module resources are loaded from; null until the program installs one.
const Module* current_module();
// Installs module (may be null) and returns the previous one.
const Module* install_module(const Module* module);

// Looks up string id: through the installed override when there is one, else the current
// module. Nothing when the string does not exist.
std::optional<std::string> load_string(int id);
using StringLookup = std::function<std::optional<std::string>(int id)>;
// Replaces the string table lookup (tests); an empty function restores the module's table.
void install_string_lookup(StringLookup lookup);

// The decoded icon id of the current module, cached for the life of the process; null when the
// module has no such icon or its file does not decode.
const model::Icon* load_icon(int id);

} // namespace ui::res
