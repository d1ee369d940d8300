#include "orvalia/dist_lp3.h"

#include <cmath>

#include "hosking.h"
#include "pearson3.h"

namespace orvalia {

namespace {
constexpr double kLn10 = 2.3025850929940457;
}  // namespace

double pdf(const LogPearson3Distribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > 0) || std::isinf(x)) return 0;
    const double k = (log10Of(x) - d.logMean()) / d.logStdDev();
    return detail::Pearson3(d.logSkew()).density(k) / (d.logStdDev() * x * kLn10);
}

double logPdf(const LogPearson3Distribution& d, double x) {
    if (std::isnan(x)) return detail::nan();
    if (!(x > 0) || std::isinf(x)) return -detail::inf();
    const double k = (log10Of(x) - d.logMean()) / d.logStdDev();
    const double density = detail::Pearson3(d.logSkew()).density(k);
    if (!(density > 0)) return -detail::inf();
    // dK/dx = 1 / (logStdDev · x · ln 10)
    return std::log(density) - std::log(d.logStdDev()) - std::log(x) - std::log(std::log(10.0));
}

Support support(const LogPearson3Distribution& d) {
    Support s;
    s.lower = 0;
    const double g = d.logSkew();
    if (detail::Pearson3(g).isNormal()) return s;
    const double bound = std::pow(10.0, d.logMean() - 2 * d.logStdDev() / g);
    if (g > 0) s.lower = bound;
    if (g < 0) s.upper = bound;
    return s;
}

}  // namespace orvalia
