// --plot: a log drawn with Cairo as a PNG or SVG image: °F on the left axis, °C on the right,
// time below; a line per port, broken where readings failed, with the failures marked.
#pragma once

#include "tools/zelt-read/plot/log_csv.h"
#include "tools/zelt-read/read_options.h"

#include <string>

namespace zelt_read {

// Draws `log` into `path` (its extension, .png or .svg, chooses the kind). False with `error`
// set when the image cannot be written.
bool draw_plot(const PlotLog& log, const std::string& path, ImageSize size, std::string& error);

// Releases the caches Cairo and fontconfig keep for the life of the process, so that a leak
// checker sees a clean exit. No drawing after it.
void release_font_caches();

} // namespace zelt_read
