// A dialog template as data: what the resource compiler emits as constexpr tables and what a
// dialog is built from. Texts and control lists are views into storage that outlives every
// dialog built from the template (static tables in practice).
#pragma once

#include "ui/model/geometry.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace ui::model {

enum class ControlKind {
    push_button, // "BUTTON", BS_PUSHBUTTON or BS_DEFPUSHBUTTON
    edit,        // "EDIT"
    static_text, // "STATIC" with SS_LEFT, SS_CENTER or SS_RIGHT
    static_icon, // "STATIC" with SS_ICON; the text names the icon resource
    other,       // any other class: shown as a frame, never focused
};

struct FontSpec {
    std::string_view face; // e.g. "MS Sans Serif"; front ends substitute a free sans font
    int point_size = 8;
    int weight = 0; // 0 = default
    bool italic = false;
    int charset = 1;
    friend constexpr bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct ControlTemplate {
    std::string_view class_name; // "BUTTON", "EDIT", "STATIC", ...
    int id = -1;                 // IDC_STATIC is -1
    std::string_view text;       // caption; for SS_ICON the icon's resource id in decimal
    Rect rect;                   // dialog units
    std::uint32_t style = 0;     // includes WS_CHILD | WS_VISIBLE
    std::uint32_t ex_style = 0;
    friend constexpr bool operator==(const ControlTemplate&, const ControlTemplate&) = default;
};

struct DialogTemplate {
    int id = 0;
    bool extended = false; // DIALOGEX rather than DIALOG
    Size size;             // client size in dialog units
    Point position;        // dialog units; ignored when centred by the front end
    std::string_view caption;
    FontSpec font;
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    std::span<const ControlTemplate> controls; // template order = tab order
};

// The kind a control of this class and style is; class names compare without case.
ControlKind control_kind(std::string_view class_name, std::uint32_t style);

} // namespace ui::model
