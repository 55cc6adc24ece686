// SPDX-License-Identifier: MIT
#pragma once

#include <QProxyStyle>

// The application's style, but a control with the keyboard focus always shows
// its focus mark. Qt's styles (Fusion's above all) draw it only once the
// keyboard has moved the focus, and the window starts with the focus on
// Escribir, where Space and Enter act unseen.
class FocusShownStyle : public QProxyStyle {
public:
    // A style of the same kind as the application's, owned by this one.
    FocusShownStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
