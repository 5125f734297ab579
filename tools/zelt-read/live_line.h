// The line a terminal shows below the readings: the latest value of each port, how many
// readings were taken and how many failed. Drawn only when standard output is a terminal.
#pragma once

#include "tools/zelt-read/reading_record.h"

#include <string>
#include <vector>

namespace zelt_read {

class LiveLine {
public:
    // Active when standard output is a terminal.
    LiveLine();
    // For tests: active or not, whatever standard output is; output goes to `fd`.
    LiveLine(bool active, int fd);

    bool active() const { return m_active; }
    // Takes a reading into the counts and the latest values.
    void record(const ReadingRecord& record);
    // Clears the line so that a reading line can be written in its place.
    void clear();
    // Draws the line, cut to the terminal's width.
    void draw();
    // Leaves the last state on screen and moves to a fresh line.
    void finish();

    // The line's text, without the terminal controls.
    std::string text() const;

private:
    struct PortValue {
        std::string port;
        std::string value;
    };

    bool m_active;
    int m_fd;
    bool m_drawn = false;
    long long m_readings = 0;
    long long m_failures = 0;
    std::vector<PortValue> m_latest;
};

} // namespace zelt_read
