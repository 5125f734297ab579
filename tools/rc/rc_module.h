// What the resource compiler reads a script into: owning copies of the resources, which the
// generator then writes out as constexpr tables of the dialog layer's resource types.
#pragma once

#include "ui/model/geometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools::rc {

// Positions and sizes in dialog units, as the dialog layer keeps them.
using Point = ui::model::Point;
using Size = ui::model::Size;
using Rect = ui::model::Rect;

struct Font {
    std::string face;
    int point_size = 8;
    int weight = 0;
    bool italic = false;
    int charset = 1;
    friend bool operator==(const Font&, const Font&) = default;
};

struct Control {
    std::string class_name;
    int id = -1;
    std::string text; // for SS_ICON the icon's resource id in decimal
    Rect rect;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    friend bool operator==(const Control&, const Control&) = default;
};

struct Dialog {
    int id = 0;
    bool extended = false;
    Size size;
    Point position;
    std::string caption;
    Font font;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::vector<Control> controls;
};

struct String {
    int id = 0;
    std::string text;
};

struct Icon {
    int id = 0;
    std::vector<std::uint8_t> ico_file;
};

struct VersionString {
    std::string key;
    std::string value;
};

struct Version {
    int id = 1;
    std::array<std::uint16_t, 4> file_version{};
    std::array<std::uint16_t, 4> product_version{};
    std::uint32_t file_flags_mask = 0;
    std::uint32_t file_flags = 0;
    std::uint32_t file_os = 0;
    std::uint32_t file_type = 0;
    std::uint32_t file_subtype = 0;
    std::string string_block;
    std::vector<VersionString> strings;
    std::vector<std::uint32_t> translation;
};

struct Module {
    int language = 0;
    std::vector<Dialog> dialogs;
    std::vector<String> strings;
    std::vector<Icon> icons;
    std::optional<Version> version;

    const Dialog* find_dialog(int id) const;
    const std::string* find_string(int id) const;
    const Icon* find_icon(int id) const;
};

} // namespace tools::rc
