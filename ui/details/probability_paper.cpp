#include "probability_paper.h"

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>

#include "orvalia/gumbel.h"

namespace orvalia::ui {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const boost::math::normal kStandardNormal;

}  // namespace

QString axisScaleName(AxisScale scale) {
    switch (scale) {
        case AxisScale::Logarithmic:
            break;
        case AxisScale::GumbelPaper:
            return QStringLiteral("Papel de Gumbel");
        case AxisScale::NormalPaper:
            return QStringLiteral("Papel normal");
    }
    return QStringLiteral("Logarítmico");
}

QString axisScaleText(AxisScale scale) {
    switch (scale) {
        case AxisScale::Logarithmic:
            break;
        case AxisScale::GumbelPaper:
            return QStringLiteral(
                "papel de Gumbel: el eje horizontal es la variable reducida "
                "y = −ln(−ln(1 − 1/T)), sobre la que la ley de Gumbel es una "
                "recta");
        case AxisScale::NormalPaper:
            return QStringLiteral(
                "papel normal: el eje horizontal es la variable normal "
                "tipificada z = Φ⁻¹(1 − 1/T), sobre la que la ley normal es "
                "una recta");
    }
    return QStringLiteral("escala logarítmica: el eje horizontal es log T");
}

double paperAbscissa(AxisScale scale, double returnPeriod) {
    if (scale == AxisScale::Logarithmic) return returnPeriod > 0 ? std::log10(returnPeriod) : kNaN;
    if (!(returnPeriod > 1)) return kNaN;
    switch (scale) {
        case AxisScale::Logarithmic:
            break;
        case AxisScale::GumbelPaper:
            return gumbelReducedVariate(returnPeriod);
        case AxisScale::NormalPaper:
            if (std::isinf(returnPeriod)) return returnPeriod;
            // Φ⁻¹(1 − 1/T) = −Φ⁻¹(1/T): no loss to 1 − 1/T for long periods.
            return -boost::math::quantile(kStandardNormal, 1 / returnPeriod);
    }
    return kNaN;
}

double paperReturnPeriod(AxisScale scale, double abscissa) {
    if (std::isnan(abscissa)) return kNaN;
    switch (scale) {
        case AxisScale::Logarithmic:
            return std::pow(10.0, abscissa);
        case AxisScale::GumbelPaper:
            // 1/T = 1 − exp(−e^(−y)).
            return -1 / std::expm1(-std::exp(-abscissa));
        case AxisScale::NormalPaper:
            // 1/T = Φ(−z).
            if (std::isinf(abscissa)) return abscissa > 0 ? abscissa : kNaN;
            return 1 / boost::math::cdf(kStandardNormal, -abscissa);
    }
    return kNaN;
}

std::vector<double> paperTickPeriods(AxisScale scale) {
    if (scale == AxisScale::Logarithmic)
        return {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    if (scale == AxisScale::NormalPaper)
        // z grows only as √(2 ln T): beyond 100 years the labels of Gumbel paper's
        // steps would run into each other.
        return {1.01, 1.1, 1.25, 1.5, 2, 5, 10, 25, 50, 100, 250, 1000, 10000};
    return {1.01, 1.1, 1.5, 2, 5, 10, 25, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
}

}  // namespace orvalia::ui
