// SPDX-License-Identifier: MIT
#include "app/windows/error_box.h"

#include "app/windows/dpi.h"
#include "text/windows_text.h"

#include <algorithm>

namespace {

// What a message box's text may take of the screen. Its width is that of the
// narrowest box of Windows' and Wine's, so that a wider one takes fewer lines.
constexpr int NarrowestTextWidth = 250;
constexpr int ShareOfTheScreen = 60; // per cent

class MeasuringContext {
public:
    explicit MeasuringContext(int dpi) {
        const LOGFONTW font = dpi::messageFont(dpi);
        font_ = CreateFontIndirectW(&font);
        dc_ = GetDC(nullptr);
        previous_ = SelectObject(dc_, font_);
    }
    ~MeasuringContext() {
        SelectObject(dc_, previous_);
        ReleaseDC(nullptr, dc_);
        DeleteObject(font_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;

    // The size text takes when a box breaks its lines at width.
    SIZE size(const std::wstring& text, int width) const {
        RECT box{0, 0, width, 0};
        DrawTextW(dc_, text.c_str(), int(text.size()), &box,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        return {box.right - box.left, box.bottom - box.top};
    }
    int lineHeight() const {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        return std::max(1, int(metrics.tmHeight));
    }

private:
    HFONT font_;
    HDC dc_;
    HGDIOBJ previous_;
};

std::wstring cut(const std::wstring& text, std::size_t length) {
    if (length > 0 && IS_HIGH_SURROGATE(text[length - 1])) {
        --length;
    }
    return text.substr(0, length) + L"\u2026";
}

} // namespace

std::wstring fittingScreen(const std::wstring& text, HWND owner) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int dpi = owner ? dpi::ofWindow(owner) : dpi::forNewWindows();
    const int roomWidth = (monitor.rcWork.right - monitor.rcWork.left) * ShareOfTheScreen / 100;
    const int roomHeight = (monitor.rcWork.bottom - monitor.rcWork.top) * ShareOfTheScreen / 100;
    const int width = std::min(roomWidth, MulDiv(NarrowestTextWidth, dpi, dpi::Standard));
    const MeasuringContext context(dpi);
    const auto fits = [&](const std::wstring& shown) {
        const SIZE size = context.size(shown, width);
        return size.cx <= roomWidth && size.cy <= roomHeight;
    };
    if (fits(text)) {
        return text;
    }
    // No more characters fit than one a pixel on every line: a bound that
    // keeps each measurement short however long the text.
    const std::size_t lines = std::size_t(roomHeight / context.lineHeight()) + 1;
    std::size_t tooMany = std::min(text.size(), lines * (std::size_t(roomWidth) + 2));
    std::size_t kept = 0;
    if (fits(cut(text, tooMany))) {
        return cut(text, tooMany);
    }
    while (tooMany - kept > 1) {
        const std::size_t middle = kept + (tooMany - kept) / 2;
        (fits(cut(text, middle)) ? kept : tooMany) = middle;
    }
    return cut(text, kept);
}

void showErrorBox(HWND owner, std::string_view message, const std::wstring& caption,
                  UINT extraStyle) {
    MessageBoxW(owner, fittingScreen(lptio::wideFromUtf8(message), owner).c_str(), caption.c_str(),
                MB_OK | MB_ICONERROR | extraStyle);
}
