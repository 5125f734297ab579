// Writing a compiled module as constexpr tables.
#include "tools/rc/rc_generator.h"

#include <sstream>

namespace tools::rc {

namespace {

// A string_view literal; octal escapes keep following digits from joining an escape, and the
// "sv" suffix keeps the length exact whatever the bytes are.
std::string literal(const std::string& text) {
    // Quotes and backslashes get a backslash. Printable ASCII other than '?' passes through as is.
    // Every other byte, '?' included, becomes a three-digit octal escape, so no two question marks
    // ever stand side by side in the output. For example, byte 0xE9 (233 = 3*64 + 5*8 + 1) becomes
    // \351.
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += static_cast<char>(c);
        } else {
            // There are always three octal digits, and c >> 6 is at most 3 for a byte, so the
            // escape never exceeds \377. Because an octal escape ends after three digits, a digit
            // that follows in the text cannot join it.
            const char digits[] = {'\\', static_cast<char>('0' + (c >> 6)),
                                   static_cast<char>('0' + ((c >> 3) & 7)),
                                   static_cast<char>('0' + (c & 7)), '\0'};
            out += digits;
        }
    }
    return out + "\"sv";
}

std::string hex(std::uint32_t value) {
    std::ostringstream s;
    // The value is written in uppercase hex with a "u" suffix so the literal is unsigned. For
    // example, 1033 becomes "0x409u"; no zero padding is added.
    s << "0x" << std::hex << std::uppercase << value << "u";
    return s.str();
}

std::string boolean(bool value) {
    return value ? "true" : "false";
}

// The name of a table, or an empty span when there are no rows (a zero-length array is not C++).
std::string table_or_empty(bool empty, const std::string& name) {
    return empty ? "{}" : name;
}

// Each icon's raw .ico bytes are written in decimal, sixteen per line, as k_icon_<i>_file. Here i
// is the icon's position in module.icons, not its resource id; the k_icons table then pairs each
// id with its array.
void write_icons(std::ostream& out, const Module& module) {
    for (std::size_t i = 0; i < module.icons.size(); ++i) {
        const auto& bytes = module.icons[i].ico_file;
        out << "constexpr std::uint8_t k_icon_" << i << "_file[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
            out << (b % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[b]) << ",";
        out << "\n};\n\n";
    }
    // With no icons nothing is written, and generate_source then names {} instead of a k_icons
    // table that does not exist.
    if (module.icons.empty())
        return;
    out << "constexpr ui::res::IconEntry k_icons[] = {\n";
    for (std::size_t i = 0; i < module.icons.size(); ++i)
        out << "    {.id = " << module.icons[i].id << ", .ico_file = k_icon_" << i << "_file},\n";
    out << "};\n\n";
}

void write_controls(std::ostream& out, const Dialog& d, std::size_t index) {
    // No array is written for a dialog without controls. write_dialogs makes the same emptiness
    // test through table_or_empty and writes {} in its place.
    if (d.controls.empty())
        return;
    out << "constexpr ui::model::ControlTemplate k_dialog_" << index << "_controls[] = {\n";
    for (const auto& c : d.controls)
        out << "    {.class_name = " << literal(c.class_name) << ", .id = " << c.id
            << ", .text = " << literal(c.text) << ", .rect = {" << c.rect.x << ", " << c.rect.y
            << ", " << c.rect.width << ", " << c.rect.height << "}, .style = " << hex(c.style)
            << ", .ex_style = " << hex(c.ex_style) << "},\n";
    out << "};\n\n";
}

void write_dialogs(std::ostream& out, const Module& module) {
    // All control arrays are written before k_dialogs because the dialog table refers to them by
    // name. The index i ties k_dialog_<i>_controls to the i-th dialog, both here and at .controls
    // below.
    for (std::size_t i = 0; i < module.dialogs.size(); ++i)
        write_controls(out, module.dialogs[i], i);
    if (module.dialogs.empty())
        return;
    out << "constexpr ui::model::DialogTemplate k_dialogs[] = {\n";
    for (std::size_t i = 0; i < module.dialogs.size(); ++i) {
        const Dialog& d = module.dialogs[i];
        out << "    {.id = " << d.id << ",\n";
        out << "     .extended = " << boolean(d.extended) << ",\n";
        out << "     .size = {" << d.size.width << ", " << d.size.height << "},\n";
        out << "     .position = {" << d.position.x << ", " << d.position.y << "},\n";
        out << "     .caption = " << literal(d.caption) << ",\n";
        // The font is written positionally: face, point size, weight, italic, charset.
        out << "     .font = {" << literal(d.font.face) << ", " << d.font.point_size << ", "
            << d.font.weight << ", " << boolean(d.font.italic) << ", " << d.font.charset << "},\n";
        out << "     .style = " << hex(d.style) << ",\n";
        out << "     .ex_style = " << hex(d.ex_style) << ",\n";
        out << "     .controls = "
            << table_or_empty(d.controls.empty(), "k_dialog_" + std::to_string(i) + "_controls")
            << "},\n";
    }
    out << "};\n\n";
}

void write_strings(std::ostream& out, const Module& module) {
    if (module.strings.empty())
        return;
    out << "constexpr ui::res::StringEntry k_strings[] = {\n";
    for (const auto& s : module.strings)
        out << "    {.id = " << s.id << ", .text = " << literal(s.text) << "},\n";
    out << "};\n\n";
}

// The optional string and translation tables come first so that k_version can name them. k_version
// itself is always written, and .strings and .translation fall back to {} when empty.
void write_version(std::ostream& out, const Version& v) {
    if (!v.strings.empty()) {
        out << "constexpr ui::res::VersionString k_version_strings[] = {\n";
        for (const auto& s : v.strings)
            out << "    {.key = " << literal(s.key) << ", .value = " << literal(s.value) << "},\n";
        out << "};\n\n";
    }
    if (!v.translation.empty()) {
        out << "constexpr std::uint32_t k_translation[] = {";
        for (std::size_t i = 0; i < v.translation.size(); ++i)
            out << (i == 0 ? "" : ", ") << hex(v.translation[i]);
        out << "};\n\n";
    }
    // Formats a four-part version as a brace list, for example {1, 2, 0, 0}.
    auto four = [](const std::array<std::uint16_t, 4>& numbers) {
        return "{" + std::to_string(numbers[0]) + ", " + std::to_string(numbers[1]) + ", " +
               std::to_string(numbers[2]) + ", " + std::to_string(numbers[3]) + "}";
    };
    out << "constexpr ui::res::VersionInfo k_version = {\n";
    out << "    .id = " << v.id << ",\n";
    out << "    .file_version = " << four(v.file_version) << ",\n";
    out << "    .product_version = " << four(v.product_version) << ",\n";
    out << "    .file_flags_mask = " << hex(v.file_flags_mask) << ",\n";
    out << "    .file_flags = " << hex(v.file_flags) << ",\n";
    out << "    .file_os = " << hex(v.file_os) << ",\n";
    out << "    .file_type = " << hex(v.file_type) << ",\n";
    out << "    .file_subtype = " << hex(v.file_subtype) << ",\n";
    // The block name is written even when empty, giving ""sv.
    out << "    .string_block = " << literal(v.string_block) << ",\n";
    out << "    .strings = " << table_or_empty(v.strings.empty(), "k_version_strings") << ",\n";
    out << "    .translation = " << table_or_empty(v.translation.empty(), "k_translation") << ",\n";
    out << "};\n\n";
}

} // namespace

// The writers run in dependency order (icons, dialogs, strings, then the version) because every
// table must be defined before k_module or k_dialogs refers to it. Everything sits in an anonymous
// namespace, so only the function named function_name is visible outside the generated file.
std::string generate_source(const Module& module, const std::string& function_name,
                            const std::string& script_name) {
    std::ostringstream out;
    // script_name appears only in this header comment; it does not affect the tables.
    out << "// Generated by zelt-rc from " << script_name << "; edit the script, not this file.\n";
    out << "#include \"ui/res/module.h\"\n\n#include <cstdint>\n#include <string_view>\n\n";
    out << "namespace {\n\nusing namespace std::string_view_literals;\n\n";
    write_icons(out, module);
    write_dialogs(out, module);
    write_strings(out, module);
    if (module.version)
        write_version(out, *module.version);
    out << "constexpr ui::res::Module k_module = {\n";
    out << "    .language = " << module.language << ",\n";
    out << "    .dialogs = " << table_or_empty(module.dialogs.empty(), "k_dialogs") << ",\n";
    out << "    .strings = " << table_or_empty(module.strings.empty(), "k_strings") << ",\n";
    out << "    .icons = " << table_or_empty(module.icons.empty(), "k_icons") << ",\n";
    // version is a pointer, &k_version or nullptr, while dialogs, strings and icons are spans that
    // fall back to {} when empty.
    out << "    .version = " << (module.version ? "&k_version" : "nullptr") << ",\n";
    out << "};\n\n} // namespace\n\n";
    out << "const ui::res::Module& " << function_name << "() {\n    return k_module;\n}\n";
    return out.str();
}

} // namespace tools::rc
