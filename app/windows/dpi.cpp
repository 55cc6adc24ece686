// SPDX-License-Identifier: MIT
#include "app/windows/dpi.h"

#include <cstddef>

namespace dpi {

namespace {

template <typename Function> Function* user32(const char* name) {
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

int ofScreen() {
    HDC screen = GetDC(nullptr);
    const int value = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return value > 0 ? value : Standard;
}

} // namespace

int ofWindow(HWND window) {
    static auto* const forWindow = user32<UINT WINAPI(HWND)>("GetDpiForWindow");
    const UINT value = forWindow ? forWindow(window) : 0;
    return value ? static_cast<int>(value) : ofScreen();
}

int forNewWindows() {
    static auto* const forSystem = user32<UINT WINAPI()>("GetDpiForSystem");
    const UINT value = forSystem ? forSystem() : 0;
    return value ? static_cast<int>(value) : ofScreen();
}

LOGFONTW messageFont(int dpi) {
    static auto* const forDpi =
        user32<BOOL WINAPI(UINT, UINT, PVOID, UINT, UINT)>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, UINT(dpi))) {
        return metrics.lfMessageFont;
    }
    // XP knows the structure without its last field, and refuses the whole size.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        metrics.cbSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    }
    return metrics.lfMessageFont;
}

RECT windowForClient(const RECT& client, DWORD style, DWORD extendedStyle, int dpi) {
    static auto* const forDpi =
        user32<BOOL WINAPI(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT outer = client;
    if (!forDpi || !forDpi(&outer, style, FALSE, extendedStyle, UINT(dpi))) {
        AdjustWindowRectEx(&outer, style, FALSE, extendedStyle);
    }
    return outer;
}

} // namespace dpi
