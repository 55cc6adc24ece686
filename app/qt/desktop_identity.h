// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Names the program to the desktop and gives its windows their icon. The
// desktop matches a window to its entry: on Wayland by the app id set here; on
// X11 by WM_CLASS, which Qt takes from the executable's name (the entry's
// StartupWMClass). Call once the application object exists.
void setDesktopIdentity();

// The same for a program whose first window is window: the name at once, as
// the window's app id is given when it is made, and the icon once the window
// has been painted the first time. Looking the icon up loads the SVG icon
// engine and every image format plugin, a start-up's worth of milliseconds
// that a window on the screen need not wait for.
void setDesktopIdentityAfterFirstPaint(QWidget& window);
