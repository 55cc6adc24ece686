// SPDX-License-Identifier: MIT
#include "form/form1_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace form {

const Control& control(std::string_view name) {
    for (const Control& each : Form1Controls) {
        if (each.name == name) {
            return each;
        }
    }
    throw std::logic_error("Form1 has no control " + std::string(name));
}

std::vector<const Control*> tabOrder() {
    std::vector<const Control*> order;
    for (const Control& each : Form1Controls) {
        if (takesFocus(each.kind)) {
            order.push_back(&each);
        }
    }
    std::sort(order.begin(), order.end(),
              [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
    return order;
}

} // namespace form
