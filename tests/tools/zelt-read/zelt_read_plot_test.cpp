// --plot: images of the size asked for, that follow the data, from logs written by hand and
// by a run against zelt-sim; logs that cannot be drawn.
#include "tests/tools/zelt-read/zelt_read_fixture.h"

#include <fstream>

namespace zelt_read_test {
namespace {

std::string read_file(const std::string& path) {
    // Binary mode returns the PNG bytes unchanged for the size and equality checks.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& content) {
    // The temporary stream is flushed and closed at the end of the statement, before any run reads
    // the file.
    std::ofstream(path, std::ios::binary) << content;
}

// Width and height from a PNG's IHDR chunk.
std::pair<unsigned, unsigned> png_size(const std::string& png) {
    // Big-endian, so the bytes 00 00 02 80 give 640.
    auto big_endian = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(png[at + i]);
        return value;
    };
    // A PNG opens with an 8-byte signature, then the first chunk's 4-byte length, with its type at
    // byte 12. IHDR's width and height follow at bytes 16 and 20, so 24 bytes are needed. Anything
    // else gives 0 by 0, which never equals an expected size.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        png.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    return {big_endian(16), big_endian(20)};
}

// Readings once a minute for an hour; every tenth one failed.
std::string hour_log(double base_celsius) {
    // The header is the zelt-read CSV columns, without which --plot refuses the log.
    std::string log = "time,port,celsius,fahrenheit,raw,ascii,error\n";
    for (int minute = 0; minute < 60; ++minute) {
        char line[160];
        // Minutes 9, 19 and so on up to 59 fail, six lines of sixty.
        if (minute % 10 == 9) {
            std::snprintf(line, sizeof line, "2025-06-01T10:%02d:00.000Z,COM5,,,,,no reply\n",
                          minute);
        } else {
            // Celsius rises 0.25 a minute and starts again every 20 minutes; with base 20, minute
            // 4 gives 21.00 °C and 69.8 °F.
            const double celsius = base_celsius + (minute % 20) * 0.25;
            std::snprintf(line, sizeof line, "2025-06-01T10:%02d:00.000Z,COM5,%.2f,%.1f,00 00,,\n",
                          minute, celsius, celsius * 1.8 + 32);
        }
        log += line;
    }
    return log;
}

TEST_F(ZeltReadTest, PlotHasItsSizeAndFollowsTheData) {
    write_file(file("a.csv"), hour_log(20));
    write_file(file("b.csv"), hour_log(24));
    const struct {
        const char* log;
        const char* image;
    } runs[] = {{"a.csv", "a.png"}, {"a.csv", "a-again.png"}, {"b.csv", "b.png"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.image);
        const RunResult result =
            run_zelt_read({"--plot", file(run.log), "-o", file(run.image), "--size", "640x360"});
        ASSERT_EQ(result.exit_status, 0) << result.err;
        // A successful plot prints nothing on either stream.
        EXPECT_EQ(result.out + result.err, "");
        EXPECT_EQ(png_size(read_file(file(run.image))), std::make_pair(640u, 360u));
    }
    // The same log drawn twice must give identical bytes, and b's readings, 4 °C higher, must give
    // a different image.
    EXPECT_EQ(read_file(file("a.png")), read_file(file("a-again.png")));
    EXPECT_NE(read_file(file("a.png")), read_file(file("b.png")));

    // Without --size the SVG comes out at 1000 by 500 points, the same default the simulator run's
    // PNG shows in pixels.
    const RunResult svg = run_zelt_read({"--plot", file("a.csv"), "-o", file("a.svg")});
    ASSERT_EQ(svg.exit_status, 0) << svg.err;
    const std::string text = read_file(file("a.svg"));
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("width=\"1000pt\" height=\"500pt\""), std::string::npos)
        << text.substr(0, 300);
}

TEST_F(ZeltReadTest, PlotOfASimulatorRun) {
    start_sim(5, {"--script", "20,21,22,23,22,21"});
    // The log this run writes must be one that --plot can draw, here without --size.
    const RunResult run = run_zelt_read({"-n", "12", "-i", "0", "-o", file("sim.csv")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    const RunResult plot = run_zelt_read({"--plot", file("sim.csv"), "-o", file("sim.png")});
    ASSERT_EQ(plot.exit_status, 0) << plot.err;
    EXPECT_EQ(png_size(read_file(file("sim.png"))), std::make_pair(1000u, 500u));
}

TEST_F(ZeltReadTest, LogsThatCannotBeDrawn) {
    write_file(file("empty.csv"), "");
    write_file(file("other.csv"), "a,b\n1,2\n");
    write_file(file("failures.csv"), "time,port,celsius,fahrenheit,raw,ascii,error\n"
                                     "2025-06-01T10:00:00.000Z,COM5,,,,,no reply\n");
    write_file(file("good.csv"), hour_log(20));
    // A missing log gives 66. A log that is empty, lacks the header or holds only failures gives
    // 65. An image in a missing folder gives 74 for PNG and SVG alike. Each case prints exactly
    // one line.
    const struct {
        const char* log;
        std::string image;
        int status;
        const char* err;
    } cases[] = {
        {"missing.csv", file("x.png"), 66, "No such file or directory"},
        {"empty.csv", file("x.png"), 65, "the log is empty"},
        {"other.csv", file("x.png"), 65, "no zelt-read CSV header"},
        {"failures.csv", file("x.png"), 65, "holds no temperature readings"},
        {"good.csv", file("none/x.png"), 74, "cannot write"},
        {"good.csv", file("none/x.svg"), 74, "cannot write"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.log) + " -> " + row.image);
        const RunResult run = run_zelt_read({"--plot", file(row.log), "-o", row.image});
        EXPECT_EQ(run.exit_status, row.status);
        EXPECT_EQ(lines_of(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(row.err), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace zelt_read_test
