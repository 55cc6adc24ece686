// SPDX-License-Identifier: MIT
#pragma once

#include "form/form1_table.h"

#include <functional>

// The window is laid out on a grid of twips, 15 to a pixel at 96 dpi. The
// platform's own high-DPI scaling takes care of denser screens; a font that
// needs more room than the grid gives scales the whole grid by one factor.
namespace form {

inline constexpr int TwipsPerPixel = 15;

struct PixelRect {
    int left;
    int top;
    int width;
    int height;
};

PixelRect toPixels(const TwipsRect& twips, double scale);

// Smallest factor from 1 up, in steps of 0.01 and at most 4, for which
// everyTextFits says yes: the front end measures its own texts.
double fittingScale(const std::function<bool(double scale)>& everyTextFits);

} // namespace form
