#include "orvalia/likelihood.h"

namespace orvalia {

InformationCriteria informationCriteria(double logLikelihood, int p, int n) {
    return {logLikelihood, 2.0 * p - 2 * logLikelihood,
            p * std::log(static_cast<double>(n)) - 2 * logLikelihood};
}

}  // namespace orvalia
