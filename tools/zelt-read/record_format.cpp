// Text, CSV and JSON lines of a reading.
#include "tools/zelt-read/record_format.h"

#include "platform/port_info/printable.h"

#include "probe/ProbeReading.h"

#include <cstdio>

namespace zelt_read {
namespace {

// Writes the byte as two uppercase hex digits, high nibble first, with no prefix: 0xB0 gives "B0"
// and 0x01 gives "01".
void append_hex(std::string& out, unsigned char byte) {
    static const char k_digits[] = "0123456789ABCDEF";
    out += k_digits[byte >> 4];
    out += k_digits[byte & 0x0F];
}

std::string text_line(const ReadingRecord& record) {
    // The time and port are always present. Each of the binary reading, the probe's text and the
    // failure is appended only when it is set, each after two spaces, so an absent part leaves no
    // gap.
    std::string line = iso8601_utc(record.time) + "  " + platform::comm::printable(record.port);
    if (record.binary) {
        line += "  " + fahrenheit_text(record.binary->dFahrenheit) + " °F  " +
                celsius_text(record.binary->fCelsius) + " °C  raw " + raw_text(*record.binary);
    }
    if (record.ascii)
        line += "  \"" + c_escaped(*record.ascii) + "\"";
    if (record.failure)
        line += std::string("  ") + failure_text(*record.failure);
    return line;
}

std::string csv_line(const ReadingRecord& record) {
    std::string line =
        iso8601_utc(record.time) + "," + csv_field(platform::comm::printable(record.port)) + ",";
    // Without a binary reading, ",," leaves the celsius, fahrenheit and raw columns empty. For
    // example, text "OK" with no binary reading and no failure gives "time,port,,,,OK,", which
    // still has the seven columns of csv_header.
    if (record.binary) {
        line += celsius_text(record.binary->fCelsius) + "," +
                fahrenheit_text(record.binary->dFahrenheit) + "," + raw_text(*record.binary);
    } else {
        line += ",,";
    }
    line += ",";
    if (record.ascii)
        line += csv_field(c_escaped(*record.ascii));
    line += ",";
    if (record.failure)
        line += failure_text(*record.failure);
    return line;
}

std::string json_line(const ReadingRecord& record) {
    std::string line =
        "{\"time\":\"" + iso8601_utc(record.time) + "\",\"port\":" + json_string(record.port);
    // Every key is always written, with null for a part that is absent, so each JSON line has the
    // same keys. Celsius and fahrenheit are bare numbers, and raw is a quoted string.
    if (record.binary) {
        line += ",\"celsius\":" + celsius_text(record.binary->fCelsius) +
                ",\"fahrenheit\":" + fahrenheit_text(record.binary->dFahrenheit) + ",\"raw\":\"" +
                raw_text(*record.binary) + "\"";
    } else {
        line += ",\"celsius\":null,\"fahrenheit\":null,\"raw\":null";
    }
    line += ",\"ascii\":" + (record.ascii ? json_string(*record.ascii) : std::string("null"));
    line += ",\"error\":" +
            (record.failure ? json_string(failure_text(*record.failure)) : std::string("null"));
    return line + "}";
}

} // namespace

std::string csv_header() {
    return "time,port,celsius,fahrenheit,raw,ascii,error";
}

// If the format matches none of the cases, the result is an empty string.
std::string format_record(const ReadingRecord& record, Format format) {
    switch (format) {
    case Format::text:
        return text_line(record);
    case Format::csv:
        return csv_line(record);
    case Format::json:
        return json_line(record);
    }
    return {};
}

std::string celsius_text(float celsius) {
    // Sixteenths of a degree need four decimals at most; a negative zero shows as 0.0.
    char text[32];
    // Adding 0.0 turns a negative zero into positive zero before printing. The float converts to
    // double exactly, and sixteenths of a degree need only four decimals, so 25.0625 prints as
    // "25.0625".
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(celsius) + 0.0);
    std::string shown = text;
    // Trailing zeros are dropped but one digit stays after the point: "25.5000" becomes "25.5",
    // and "25.0000" becomes "25.0".
    while (shown.back() == '0' && shown[shown.size() - 2] != '.')
        shown.pop_back();
    // A small negative value that rounds to zero at four decimals prints as "-0.0000" and trims to
    // "-0.0", so it is shown as "0.0".
    if (shown == "-0.0")
        shown = "0.0";
    return shown;
}

std::string fahrenheit_text(double fahrenheit) {
    char text[32];
    // The format comes from the probe reading header, so this text matches the Fahrenheit shown
    // elsewhere.
    std::snprintf(text, sizeof text, PROBE_FAHRENHEIT_FORMAT, fahrenheit);
    return text;
}

std::string raw_text(const ProbeBinaryReading& reading) {
    std::string text;
    // The low byte comes first, then the high byte: bLow 0x90 and bHigh 0x01 give "90 01".
    append_hex(text, reading.bLow);
    text += ' ';
    append_hex(text, reading.bHigh);
    return text;
}

std::string c_escaped(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        // The byte is read as unsigned so that bytes from 0x80 up compare above 0x7E instead of as
        // negative values.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // Any other control byte or any byte above 0x7E becomes \x followed by two hex digits,
            // so 0xB0 becomes "\xB0". Printable ASCII is copied unchanged.
            if (byte < 0x20 || byte > 0x7E) {
                out += "\\x";
                append_hex(out, byte);
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string json_string(std::string_view bytes) {
    std::string out = "\"";
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte > 0x7E) {
            out += "\\u00";
            append_hex(out, byte);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string csv_field(std::string_view text) {
    // An empty field is not quoted. When quoting is needed, each quote inside is doubled, so a"b
    // becomes "a""b".
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace zelt_read
