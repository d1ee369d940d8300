// The log-likelihood of a sample at given parameters and the information criteria
// that compare fits with different numbers of parameters.
#pragma once

#include <cmath>
#include <vector>

#include "orvalia/fit_errors.h"
#include "orvalia/result.h"

namespace orvalia {

// Σ ln f(x_i) by the distribution's logPdf; fails with OutsideSupport (value: the
// first such observation) where an observation has density 0 (it lies outside the
// fitted range).
template <typename Distribution>
Result<double, FitUnavailable> logLikelihood(const Distribution& d,
                                             const std::vector<double>& values) {
    double sum = 0;
    for (double x : values) {
        const double term = logPdf(d, x);
        if (!std::isfinite(term))
            return FitUnavailable{FitUnavailable::Reason::OutsideSupport, x, kGumbel, {}};
        sum += term;
    }
    return sum;
}

// AIC = 2p − 2 ln L and BIC = p ln n − 2 ln L for p parameters and n values.
struct InformationCriteria {
    double logLikelihood = 0;
    double aic = 0;
    double bic = 0;
};

InformationCriteria informationCriteria(double logLikelihood, int parameterCount, int count);

template <typename Distribution>
Result<InformationCriteria, FitUnavailable> informationCriteria(const Distribution& d,
                                                                const std::vector<double>& values) {
    const auto l = logLikelihood(d, values);
    if (!l) return l.error();
    return informationCriteria(l.value(), parameterCount(d), static_cast<int>(values.size()));
}

}  // namespace orvalia
