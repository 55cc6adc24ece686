// SPDX-License-Identifier: MIT
#include "form/twips_grid.h"

#include <cmath>

namespace form {

namespace {

int scaled(int twips, double scale) {
    return static_cast<int>(std::lround(twips * scale / TwipsPerPixel));
}

} // namespace

PixelRect toPixels(const TwipsRect& twips, double scale) {
    return {scaled(twips.left, scale), scaled(twips.top, scale), scaled(twips.width, scale),
            scaled(twips.height, scale)};
}

double fittingScale(const std::function<bool(double scale)>& everyTextFits) {
    constexpr double step = 0.01;
    constexpr double largest = 4.0;
    double scale = 1.0;
    while (scale < largest && !everyTextFits(scale)) {
        scale += step;
    }
    return scale;
}

} // namespace form
