#pragma once

#include <QRect>

#include <span>

class QWidget;

// The window is laid out on a grid of twips (1/1440 inch), 15 to a pixel at
// 96 dpi. Qt's high-DPI scaling takes care of denser screens; a font that
// needs more room than the grid gives scales the whole grid by one factor.
namespace twips_grid {

inline constexpr int TwipsPerPixel = 15;

struct Placement {
    QWidget* widget;
    QRect twips;
};

QRect toPixels(const QRect& twips, double scale);

// Smallest factor, 1 or more, at which every placed control shows its whole text.
double fittingScale(std::span<const Placement> placements);

} // namespace twips_grid
