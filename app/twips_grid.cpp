#include "twips_grid.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace twips_grid {

namespace {

int scaled(int twips, double scale) {
    return static_cast<int>(std::lround(twips * scale / TwipsPerPixel));
}

bool fits(const QSize& needed, const QSize& room) {
    return needed.width() <= room.width() && needed.height() <= room.height();
}

bool textFits(const QWidget& widget, const QSize& room) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->wordWrap() ? label->heightForWidth(room.width()) <= room.height()
                                 : fits(label->sizeHint(), room);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return fits(button->sizeHint(), room);
    }
    if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
        return box->minimumSizeHint().height() <= room.height();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
        return frame->minimumSizeHint().width() <= room.width();
    }
    return true;
}

} // namespace

QRect toPixels(const QRect& twips, double scale) {
    return {scaled(twips.left(), scale), scaled(twips.top(), scale), scaled(twips.width(), scale),
            scaled(twips.height(), scale)};
}

double fittingScale(std::span<const Placement> placements) {
    constexpr double step = 0.01;
    constexpr double largest = 4.0;
    double scale = 1.0;
    auto allFit = [&] {
        for (const Placement& placement : placements) {
            if (!textFits(*placement.widget, toPixels(placement.twips, scale).size())) {
                return false;
            }
        }
        return true;
    };
    while (scale < largest && !allFit()) {
        scale += step;
    }
    return scale;
}

} // namespace twips_grid
