// A reading as a line of text, CSV or JSON, and the pieces the other outputs share.
#pragma once

#include "tools/zelt-read/read_options.h"
#include "tools/zelt-read/reading_record.h"

#include <string>
#include <string_view>

namespace zelt_read {

// The CSV columns, in order: time,port,celsius,fahrenheit,raw,ascii,error
std::string csv_header();

// One line, without its line end. Text and CSV show control characters, backslashes and
// bytes above 0x7E of the probe's text as C escapes (\r, \\, \xB0); JSON as \u escapes of
// the bytes taken as Latin-1, so nothing is lost and every line stays one line.
std::string format_record(const ReadingRecord& record, Format format);

// Degrees Celsius exactly, with at least one decimal: "25.0", "25.0625", "-0.5".
std::string celsius_text(float celsius);
// Degrees Fahrenheit as the dialog shows them: "77.0".
std::string fahrenheit_text(double fahrenheit);
// The two bytes in the order received: "90 01".
std::string raw_text(const ProbeBinaryReading& reading);

std::string c_escaped(std::string_view bytes);
// A JSON string literal, quotes included.
std::string json_string(std::string_view bytes);
// A CSV field, quoted when it holds a comma, a quote or a blank at either end.
std::string csv_field(std::string_view text);

} // namespace zelt_read
