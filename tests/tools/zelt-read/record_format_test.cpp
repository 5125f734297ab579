// Reading lines in the three formats, and the escapes that keep each reading on one line
// without losing a byte of the probe's text.
#include "tools/zelt-read/plot/log_csv.h"
#include "tools/zelt-read/record_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zelt_read {
namespace {

// Derives both temperatures from the two raw bytes and fixes the time and port, so the cases
// differ only in the reading.
ReadingRecord answered(BYTE low, BYTE high, std::optional<std::string> ascii) {
    ProbeBinaryReading binary{low, high, CelsiusFromReading(low, high),
                              FahrenheitFromReading(low, high)};
    return ReadingRecord{WallTime(std::chrono::milliseconds(1748772245123)), "COM5", binary,
                         std::move(ascii), std::nullopt};
}

// A record holding only a failure, with neither reply.
ReadingRecord failed(ReadFailure failure) {
    return ReadingRecord{WallTime(std::chrono::milliseconds(1748772245123)), "COM5", std::nullopt,
                         std::nullopt, failure};
}

TEST(RecordFormat, EachFormatShowsTheReadingOrTheFailure) {
    // Traced: 0x90,0x01 is 0x0190 = 400 sixteenths = 25.0 °C = 77.0 °F; 0x04,0x00 is 0.25 °C and
    // 32.45 °F, shown as 32.4; 0x90,0xFC is -880 sixteenths = -55.0 °C. A CSV failure leaves the
    // five reading columns empty.
    const struct {
        const char* name;
        ReadingRecord record;
        Format format;
        const char* line;
    } cases[] = {
        {"text, both readings", answered(0x90, 0x01, "+25.0C\r"), Format::text,
         "2025-06-01T10:04:05.123Z  COM5  77.0 °F  25.0 °C  raw 90 01  \"+25.0C\\r\""},
        {"text, failure", failed(ReadFailure::no_reply), Format::text,
         "2025-06-01T10:04:05.123Z  COM5  no reply"},
        {"csv, binary only", answered(0x04, 0x00, std::nullopt), Format::csv,
         "2025-06-01T10:04:05.123Z,COM5,0.25,32.4,04 00,,"},
        {"csv, text with a comma", answered(0x90, 0xFC, "a,\"b\""), Format::csv,
         "2025-06-01T10:04:05.123Z,COM5,-55.0,-67.0,90 FC,\"a,\"\"b\"\"\","},
        {"csv, failure", failed(ReadFailure::device_gone), Format::csv,
         "2025-06-01T10:04:05.123Z,COM5,,,,,device gone"},
        {"json, both readings", answered(0x90, 0x01, "+25.0C\r"), Format::json,
         "{\"time\":\"2025-06-01T10:04:05.123Z\",\"port\":\"COM5\",\"celsius\":25.0,"
         "\"fahrenheit\":77.0,\"raw\":\"90 01\",\"ascii\":\"+25.0C\\r\",\"error\":null}"},
        {"json, failure", failed(ReadFailure::no_probe), Format::json,
         "{\"time\":\"2025-06-01T10:04:05.123Z\",\"port\":\"COM5\",\"celsius\":null,"
         "\"fahrenheit\":null,\"raw\":null,\"ascii\":null,\"error\":\"no probe\"}"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string line = format_record(row.record, row.format);
        if (row.format != Format::json) {
            EXPECT_EQ(line, row.line);
            continue;
        }
        // JSON is read back: the same keys and values, in the columns' order.
        const auto parsed = nlohmann::ordered_json::parse(line);
        const auto expected = nlohmann::ordered_json::parse(row.line);
        EXPECT_EQ(parsed, expected) << line;
        // The carriage return in the ASCII reply must come out escaped, never as a line break.
        EXPECT_EQ(line.find('\n'), std::string::npos);
    }
}

TEST(RecordFormat, CelsiusIsExactAndNeverNegativeZero) {
    const struct {
        BYTE low, high;
        const char* celsius;
    } cases[] = {
        {0x90, 0x01, "25.0"}, {0x91, 0x01, "25.0625"},  {0xF8, 0xFF, "-0.5"},
        {0x00, 0x80, "0.0"},  {0xFF, 0x7F, "127.9375"},
    };
    // Low byte first, in 1/16 °C steps: 0x0191 is 401 sixteenths = 25.0625, and 0xFFF8 is -8
    // sixteenths = -0.5.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.celsius);
        EXPECT_EQ(celsius_text(CelsiusFromReading(row.low, row.high)), row.celsius);
    }
}

TEST(RecordFormat, ProbeTextKeepsEveryByteOnOneLine) {
    // The length 12 keeps the embedded NUL, and splitting the literal after \x00 stops the 5 being
    // read as another hex digit.
    const std::string bytes("+2\x00"
                            "5\r\n\t\\\"\x7F\xB0,",
                            12);
    // NUL, DEL and 0xB0 become \x escapes, CR, LF and tab become letter escapes, and the backslash
    // is doubled, while the quote and comma stay as they are.
    EXPECT_EQ(c_escaped(bytes), "+2\\x005\\r\\n\\t\\\\\"\\x7F\\xB0,");
    // JSON reads back as the bytes taken as Latin-1, in \u00XX escapes only.
    const std::string json = json_string(bytes);
    EXPECT_EQ(json.find_first_of("\r\n\x7F\xB0"), std::string::npos) << json;
    // 0xB0 taken as Latin-1 is U+00B0, which reads back as the UTF-8 bytes C2 B0, so 12 bytes in
    // give 13 out.
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(),
              std::string("+2\x00"
                          "5\r\n\t\\\"\x7F\xC2\xB0,",
                          13));
    // A CSV field read back is the field written.
    for (const std::string field : {"plain", "a,b", "say \"hi\"", " edge ", ""}) {
        SCOPED_TRACE(field);
        // Putting the field between x and y checks that its quoting keeps the neighbouring commas
        // as separators, the empty field included.
        const auto fields = split_csv_line("x," + csv_field(field) + ",y");
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(fields[1], field);
    }
}

} // namespace
} // namespace zelt_read
