#include "orvalia/result.h"

namespace orvalia {

std::string describe(const AnalysisError& error) {
    if (error.line > 0) return "Línea " + std::to_string(error.line) + ": " + error.message;
    return error.message;
}

}  // namespace orvalia
