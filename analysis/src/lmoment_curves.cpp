#include "orvalia/lmoment_curves.h"

#include "orvalia/dist_gev.h"
#include "orvalia/dist_glo.h"
#include "orvalia/dist_gno.h"
#include "orvalia/dist_gpa.h"
#include "orvalia/dist_pe3.h"
#include "orvalia/dist_wei.h"

namespace orvalia {

const std::vector<LMomentRatioCurve>& lmomentRatioCurves() {
    static const std::vector<LMomentRatioCurve> curves = {
        {"GEV", gevLMomentRatios, -0.95, 3.5, 300, false},
        {"Logística generalizada (GLO)", gloLMomentRatios, -0.95, 0.95, 100, false},
        {"Normal generalizada (GNO)", gnoLMomentRatios, -3, 3, 121, false},
        {"Pearson III (PE3)", pe3LMomentRatios, -10, 10, 161, false},
        {"Pareto generalizada (GPA)", gpaLMomentRatios, -0.9, 15, 300, false},
        {"Weibull", weiLMomentRatios, 0.3, 100, 200, true},
    };
    return curves;
}

}  // namespace orvalia
