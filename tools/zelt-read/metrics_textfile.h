// --textfile: the metrics in a file for node_exporter's textfile collector, written to a
// temporary file beside it and renamed over it, so that a scrape never sees half a file.
#pragma once

#include <string>

namespace zelt_read {

// Writes `content` to `path` that way; false with `error` set when it cannot. The temporary
// file is created exclusively under a fresh name in the folder of `path`, and it replaces only
// a regular file or nothing: a device node, FIFO, folder or symbolic link at `path` is refused.
bool write_textfile(const std::string& path, const std::string& content, std::string& error);

} // namespace zelt_read
