// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

// In each test's own unnamed namespace, beside the rows of its tables, so that
// GoogleTest finds it by the rows' type.
namespace {

// A table's rows are shown by their names, not their bytes.
template <typename Row>
requires requires(const Row& row) {
    row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

} // namespace
