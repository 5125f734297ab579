// The program's icon as a drawing: three cubes lettered M, F and C on the 32-unit grid of the
// 32-pixel image, in outlines, faces and strokes that any size and the SVG are drawn from.
#pragma once

#include <cairo.h>

// Draws the icon into a square of `size` units at the origin of context's user space.
void draw_icon(cairo_t* context, double size);
