// Where reading lines go: standard output or a file opened for appending. Each line leaves in
// one write(2) as soon as it is made, so a crash loses at most the line in progress, and a
// line cut short by a full disk is taken back out of a regular file.
#pragma once

#include <atomic>
#include <string>

namespace zelt_read {

enum class WriteResult {
    written,
    closed, // the reader of a pipe has gone (EPIPE)
    failed, // the reason is in error()
};

enum class OpenResult {
    opened,
    no_reader, // a FIFO that nobody reads yet: try again later
    failed,    // the reason is in error()
};

class LineSink {
public:
    // Standard output; the descriptor is not closed.
    LineSink();
    ~LineSink();
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;

    // Opens `path` for appending, creating it (mode 0644 less the umask). A symbolic link is
    // not followed, and only a regular file or a FIFO is written to; opening never blocks.
    OpenResult open_append(const std::string& path);
    // A write that waits for a slow FIFO reader gives up once `stop` is set.
    void set_stop(const std::atomic<bool>* stop) { m_stop = stop; }

    // True when nothing has been written to the file yet: it was new or empty when opened.
    bool is_new() const { return m_new; }
    bool is_terminal() const;

    // Writes `line` and a line end.
    WriteResult write_line(const std::string& line);
    // "log.csv: No space left on device", the path with control characters escaped.
    const std::string& error() const { return m_error; }
    const std::string& name() const { return m_name; }

private:
    bool wait_writable();

    int m_fd;
    bool m_owned = false;
    bool m_new = false;
    bool m_regular = false;
    const std::atomic<bool>* m_stop = nullptr;
    std::string m_name;
    std::string m_error;
};

} // namespace zelt_read
