// Escaping outside text for one-line output.
#include "platform/port_info/printable.h"

namespace platform::comm {
namespace {

// High nibble, then low nibble, in lower case: 0x1b becomes "\x1b".
void append_hex_escape(std::string& out, unsigned char byte) {
    constexpr char k_digits[] = "0123456789abcdef";
    out += "\\x";
    out += k_digits[byte >> 4];
    out += k_digits[byte & 0x0f];
}

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes there are not
// one (overlong forms, surrogates and values above U+10FFFF are not).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned value = 0;
    // Lead bytes 0xc0 and 0xc1 are left out because they can only start overlong two-byte forms,
    // which is why the overlong test below covers lengths 3 and 4 only.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        value = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        value = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text does not count as one.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3fu);
    }
    // Example: e2 82 ac decodes to 0x20ac with length 3 and is kept; e0 80 80 decodes to 0, below
    // 0x800, and is rejected.
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    bool surrogate = value >= 0xd800 && value <= 0xdfff;
    if (overlong || surrogate || value > 0x10ffff)
        return 0;
    return length;
}

// U+0080 to U+009F are encoded as c2 80 through c2 9f.
bool is_c1_control(std::string_view text, std::size_t at, std::size_t length) {
    return length == 2 && static_cast<unsigned char>(text[at]) == 0xc2 &&
           static_cast<unsigned char>(text[at + 1]) < 0xa0;
}

} // namespace

std::string printable(std::string_view text) {
    return printable(text, std::string_view::npos);
}

std::string printable(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        // The check runs before each character, so the output may pass the limit by one escape
        // before "..." is added; npos never truncates.
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        unsigned char byte = static_cast<unsigned char>(text[at]);
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            append_hex_escape(out, byte);
        } else if (byte >= 0x80) {
            std::size_t length = utf8_sequence_length(text, at);
            if (length == 0 || is_c1_control(text, at, length)) {
                // A C1 control is escaped byte by byte; a stray byte on its own.
                std::size_t count = length == 0 ? 1 : length;
                for (std::size_t i = 0; i < count; ++i)
                    append_hex_escape(out, static_cast<unsigned char>(text[at + i]));
                at += count;
                continue;
            }
            out.append(text.substr(at, length));
            at += length;
            continue;
        } else {
            out += static_cast<char>(byte);
        }
        ++at;
    }
    return out;
}

} // namespace platform::comm
