#include "orvalia/lmoments.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalia {

LMoments sampleLMomentsOfSorted(const std::vector<double>& x) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double n = static_cast<double>(x.size());
    LMoments m{nan, nan, nan, nan};
    if (x.empty()) return m;
    // b_r as sums over j = 1..n of x_(j) times the weights (j−1)…(j−r) / ((n−1)…(n−r)).
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double j = static_cast<double>(i);  // j − 1
        b0 += x[i];
        b1 += j * x[i];
        b2 += j * (j - 1) * x[i];
        b3 += j * (j - 1) * (j - 2) * x[i];
    }
    b0 /= n;
    m.l1 = b0;
    if (x.size() < 2) return m;
    b1 /= n * (n - 1);
    m.l2 = 2 * b1 - b0;
    if (x.size() < 3 || !(m.l2 > 0)) return m;
    b2 /= n * (n - 1) * (n - 2);
    m.t3 = (6 * b2 - 6 * b1 + b0) / m.l2;
    if (x.size() < 4) return m;
    b3 /= n * (n - 1) * (n - 2) * (n - 3);
    m.t4 = (20 * b3 - 30 * b2 + 12 * b1 - b0) / m.l2;
    return m;
}

LMoments sampleLMoments(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return sampleLMomentsOfSorted(values);
}

}  // namespace orvalia
