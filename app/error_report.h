#pragma once

#include <functional>

class QString;
class QWidget;

// How the program ends: after a failure no handler dealt with, or when the
// user asks. The program shows a modal box and leaves the event loop; tests
// record instead.
struct ProgramEnding {
    std::function<void(QWidget* window, const QString& message)> reportFailure;
    std::function<void(int exitStatus)> exit;

    static ProgramEnding forApplication();
};
