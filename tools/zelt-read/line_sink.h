// Where reading lines go: standard output or a file opened for appending. Each line leaves in
// one write(2) as soon as it is made, so a crash loses at most the line in progress.
#pragma once

#include <string>

namespace zelt_read {

enum class WriteResult {
    written,
    closed, // the reader of a pipe has gone (EPIPE)
    failed, // the reason is in error()
};

class LineSink {
public:
    // Standard output; the descriptor is not closed.
    LineSink();
    ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    // Opens `path` for appending, creating it (mode 0644 less the umask). False with error()
    // set when it cannot be opened.
    bool open_append(const std::string& path);

    // True when nothing has been written to the file yet: it was new or empty when opened.
    bool is_new() const { return m_new; }
    bool is_terminal() const;

    // Writes `line` and a line end.
    WriteResult write_line(const std::string& line);
    // "log.csv: No space left on device".
    const std::string& error() const { return m_error; }
    const std::string& name() const { return m_name; }

private:
    int m_fd;
    bool m_owned = false;
    bool m_new = false;
    std::string m_name;
    std::string m_error;
};

} // namespace zelt_read
