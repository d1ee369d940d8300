// Small builders shared by the core's tests.
#pragma once

#include <string>
#include <vector>

namespace orvalia::test {

// One value per line with the given line end, the last line ended too unless told.
inline std::string lines(const std::vector<std::string>& values, const std::string& end = "\n",
                         bool endLast = true) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += values[i];
        if (i + 1 < values.size() || endLast) out += end;
    }
    return out;
}

// The values first, first + step, ... (count of them), as texts.
inline std::vector<std::string> series(int count, double first = 1, double step = 1) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::to_string(first + step * i));
    return out;
}

}  // namespace orvalia::test
