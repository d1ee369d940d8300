// The range of values a distribution gives, shared by every distribution's support().
#pragma once

#include <limits>

namespace orvalia {

// [lower, upper]; an unbounded side is ∓infinity.
struct Support {
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    bool contains(double x) const { return x >= lower && x <= upper; }
};

}  // namespace orvalia
