#include "orvalia/fit_errors.h"

#include "orvalia/analysis.h"
#include "orvalia/lmoment_fits.h"
#include "orvalia/numfmt.h"

namespace orvalia {

namespace {
constexpr std::string_view kValuePattern = "#0.0000";
}  // namespace

std::string describe(const FitUnavailable& why, char sep) {
    using Reason = FitUnavailable::Reason;
    const std::string value = formatNumber(why.value, kValuePattern, sep);
    switch (why.reason) {
        case Reason::TooFewValues:
            return "Hay " + std::to_string(static_cast<int>(why.value)) +
                   " valores; este ajuste necesita al menos 4.";
        case Reason::NoVariation:
            return "Los valores no varían: el momento L de escala es 0.";
        case Reason::LSkewnessOutOfRange:
            return "La asimetría L de la muestra (t3 = " + value +
                   ") está fuera del intervalo que esta distribución puede reproducir.";
        case Reason::WeibullLSkewness:
            return "La asimetría L de la muestra (t3 = " + value + ") no es mayor que " +
                   formatNumber(kWeibullLowestLSkewness, kValuePattern, sep) +
                   ": la distribución de Weibull con límite inferior no puede reproducirla.";
        case Reason::CoefVariationTooLow:
            return "El coeficiente de variación (" + formatNumber(why.value, kStatPattern, sep) +
                   ") no es mayor que " + formatNumber(kMinCoefVariation, "0.00", sep) +
                   ": con tan poca variación los polinomios de SQRT-ET max no sirven.";
        case Reason::NonPositiveValue:
            return "El valor " + shortestNumber(why.value, sep) +
                   " no es positivo; esta distribución solo admite valores positivos.";
        case Reason::ParametersNotFinite:
            return "Los parámetros estimados no son números finitos válidos.";
        case Reason::NoConvergence:
            return "La búsqueda del máximo de la verosimilitud no convergió.";
        case Reason::OutsideSupport:
            return "El valor observado " + shortestNumber(why.value, sep) +
                   " queda fuera del rango de la distribución ajustada; la verosimilitud es 0 "
                   "y no hay AIC ni BIC.";
        case Reason::MainMethod:
            return describe(why.method, why.main, sep);
    }
    return {};
}

const char* warningCode(FitWarning::Kind kind) {
    switch (kind) {
        case FitWarning::Kind::AtParameterBound:
            return "ml-at-bound";
        case FitWarning::Kind::LargeShape:
            return "ml-large-shape";
    }
    return "";
}

std::string describe(const FitWarning& w, char sep) {
    switch (w.kind) {
        case FitWarning::Kind::AtParameterBound:
            return "El máximo de la verosimilitud está en el límite permitido de un parámetro: "
                   "el ajuste por máxima verosimilitud no es fiable.";
        case FitWarning::Kind::LargeShape:
            return "El parámetro de forma (k = " + formatNumber(w.value, kValuePattern, sep) +
                   ") supera " + formatNumber(kLargeShape, "0.0", sep) +
                   " en valor absoluto con menos de " + std::to_string(kShortRecord) +
                   " valores: el ajuste por máxima verosimilitud es poco fiable.";
    }
    return {};
}

}  // namespace orvalia
