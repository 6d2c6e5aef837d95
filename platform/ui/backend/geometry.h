// Image geometry: the triangles a Simple, Filled or Sliced image draws. Pure functions over the
// draw list's coordinates (pixels, origin top-left, y down), shared by every backend and tested
// headless.
//
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial360 0 bottom,
// 1 right, 2 top, 3 left. A radial fill sweeps clockwise on the screen from its origin (or
// counter-clockwise with clockwise false) over an angle of amount x 360 degrees, measured in the
// image's own square space, so that a quarter fill covers exactly a quarter of the rectangle.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/image.h"

namespace fl {

// Two triangles covering `rect`; uv maps the rectangle onto `uv` (x, y top-left, in 0..1).
void AppendQuad(std::vector<UIVertex>& out, const Rect& rect, const Rect& uv = {0, 0, 1, 1});
// The part of `rect` a fill of `amount` (clamped to 0..1) covers; uv follows the position.
void AppendFilled(std::vector<UIVertex>& out, const Rect& rect, FillMethod method, int origin, float amount,
                  bool clockwise);
// Nine patches: the corners keep `border` (left, bottom, right, top, in sprite pixels, drawn at
// `pixelScale` screen pixels per sprite pixel); edges stretch along, the centre both ways.
// Borders wider than the rectangle shrink in proportion.
void AppendSliced(std::vector<UIVertex>& out, const Rect& rect, Vector4 border, Vector2 spriteSize, float pixelScale);
// Total area of a triangle list.
float TriangleArea(const std::vector<UIVertex>& triangles);

}  // namespace fl
