// Why a fit of the catalogue could not be made, and what a fit that was made should
// say about itself. Both carry the numbers their sentences name; the Spanish text is
// made where it is shown, with that place's decimal separator.
#pragma once

#include <string>

#include "orvalia/methods.h"

namespace orvalia {

struct FitUnavailable {
    enum class Reason {
        TooFewValues,         // value: the number of values
        NoVariation,          // the values do not vary (L-scale 0)
        LSkewnessOutOfRange,  // value: the sample's t3, beyond what the distribution reaches
        WeibullLSkewness,     // value: the sample's t3, at or below −0.1699
        CoefVariationTooLow,  // value: the coefficient of variation
        NonPositiveValue,     // value: the first value at or below 0
        ParametersNotFinite,  // the estimate is not a usable set of parameters
        NoConvergence,        // the likelihood's maximum was not found
        OutsideSupport,       // value: an observation outside the fitted range
        MainMethod,           // method, main: the reason of one of the main window's methods
    };
    Reason reason = Reason::ParametersNotFinite;
    double value = 0;
    Method method = kGumbel;
    MethodUnavailable main;
};

// The Spanish sentence of a reason, numbers written with the given separator.
std::string describe(const FitUnavailable& why, char decimalSeparator);

struct FitWarning {
    enum class Kind {
        AtParameterBound,  // value: the parameter (its index) whose bound the optimum lies at
        LargeShape,        // value: the shape k, |k| > 0.5 on a short record
    };
    Kind kind = Kind::AtParameterBound;
    double value = 0;
};

// Below this many values a maximum-likelihood shape beyond ±0.5 is flagged.
inline constexpr int kShortRecord = 50;
inline constexpr double kLargeShape = 0.5;

// Machine name ("ml-at-bound", "ml-large-shape") and Spanish sentence of a warning.
const char* warningCode(FitWarning::Kind kind);
std::string describe(const FitWarning& warning, char decimalSeparator);

}  // namespace orvalia
