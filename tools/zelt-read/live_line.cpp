// The live line on a terminal.
#include "tools/zelt-read/live_line.h"

#include "platform/port_info/printable.h"

#include "tools/zelt-read/record_format.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace zelt_read {
namespace {

// Errors and a zero-byte write end the loop silently, leaving the rest of the text unwritten.
void write_all(int fd, const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written <= 0)
            return; // the terminal went away: the line is only a courtesy
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::size_t terminal_width(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    // The fallback is 80 columns when the size cannot be read or is reported as 0.
    return 80;
}

// Cuts UTF-8 text to `columns` characters, one column each.
std::string cut_to(const std::string& text, std::size_t columns) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Only lead bytes are counted, never continuation bytes (10xxxxxx). The cut falls before
        // the (columns + 1)th character, so a multibyte character is never split. Take "a°bc" with
        // columns 3: the cut is before 'c'.
        if ((byte & 0xC0) != 0x80 && shown++ == columns)
            return text.substr(0, i);
    }
    return text;
}

std::string latest_value(const ReadingRecord& record) {
    // A failure wins over any binary or ASCII value in the same record.
    if (record.failure)
        return failure_text(*record.failure);
    if (record.binary)
        return fahrenheit_text(record.binary->dFahrenheit) + " °F " +
               celsius_text(record.binary->fCelsius) + " °C";
    if (record.ascii)
        return "\"" + c_escaped(*record.ascii) + "\"";
    return {};
}

} // namespace

// Drawing is active only when standard output is a terminal; otherwise every drawing call does
// nothing.
LiveLine::LiveLine() : LiveLine(::isatty(STDOUT_FILENO) == 1, STDOUT_FILENO) {}

LiveLine::LiveLine(bool active, int fd) : m_active(active), m_fd(fd) {}

// Every record counts toward the totals. m_latest keeps one entry per port, in order of first
// appearance, found by a linear search.
void LiveLine::record(const ReadingRecord& record) {
    ++m_readings;
    if (record.failed())
        ++m_failures;
    for (PortValue& port : m_latest) {
        if (port.port == record.port) {
            port.value = latest_value(record);
            return;
        }
    }
    m_latest.push_back(PortValue{record.port, latest_value(record)});
}

std::string LiveLine::text() const {
    std::string line;
    for (const PortValue& port : m_latest)
        line += platform::comm::printable(port.port) + " " + port.value + "  ";
    line += "| " + std::to_string(m_readings) + (m_readings == 1 ? " reading, " : " readings, ") +
            std::to_string(m_failures) + " failed";
    return line;
}

void LiveLine::clear() {
    if (!m_active || !m_drawn)
        return;
    // "\r" returns to the start of the line, and ESC [K erases to its end.
    write_all(m_fd, "\r\033[K");
    m_drawn = false;
}

void LiveLine::draw() {
    if (!m_active)
        return;
    // One column is kept free so that the cursor never wraps to a new line.
    const std::size_t width = terminal_width(m_fd);
    // With a width of 1 nothing is kept free, and the full column is used.
    write_all(m_fd, "\r\033[K" + cut_to(text(), width > 1 ? width - 1 : width));
    m_drawn = true;
}

void LiveLine::finish() {
    if (!m_active || !m_drawn)
        return;
    // Ends the live line with a line break, leaving its last text on screen, whereas clear erases
    // it.
    write_all(m_fd, "\n");
    m_drawn = false;
}

} // namespace zelt_read
