#include "checks_output.h"

#include "output.h"

namespace orvalia::cli {

namespace {

std::string optionalInt(const std::optional<int>& v) {
    return v ? std::to_string(*v) : std::string("null");
}

// The object of one check, or null when it could not be made.
template <typename T, typename Fields>
std::string jsonCheck(const Result<T>& result, Fields fields) {
    if (!result) return "null";
    const T& t = result.value();
    return "{" + fields(t) + ", \"verdict\": " + jsonString(t.verdict.text) + "}";
}

}  // namespace

std::vector<CheckWarningLine> checkWarningLines(const HypothesisChecks& checks, char sep) {
    std::vector<CheckWarningLine> out;
    for (const CheckRow& row : checkRows(checks, sep))
        if (row.warning)
            out.push_back({checkWarningCode(*row.warning),
                           std::string(CheckNames[static_cast<std::size_t>(row.check)]) + ": " +
                               row.verdict});
    return out;
}

void appendChecksText(std::string& text, const HypothesisChecks& checks, char sep) {
    text += checks.fileOrder ? "\nPruebas de hipótesis (nivel de significación del 5 %; sin "
                               "años, en el orden del archivo):\n"
                             : "\nPruebas de hipótesis (nivel de significación del 5 %):\n";
    for (const CheckRow& row : checkRows(checks, sep)) {
        text += "  " + std::string(CheckNames[static_cast<std::size_t>(row.check)]) + ": " +
                row.verdict + "\n";
        if (!row.available) continue;
        text += "      " + row.figures;
        if (!row.p.empty()) text += (row.p.front() == '<' ? "; p " : "; p = ") + row.p;
        text += '\n';
    }
}

std::string checksJsonField(const HypothesisChecks& c) {
    std::string out = "    \"checks\": {\n";
    out += std::string("      \"fileOrder\": ") + (c.fileOrder ? "true" : "false") + ",\n";
    auto field = [&](Check check, const std::string& object) {
        out += "      " + jsonString(CheckKeys[static_cast<std::size_t>(check)]) + ": " + object +
               ",\n";
    };
    field(Check::MannKendall, jsonCheck(c.mannKendall, [](const MannKendallTest& t) {
              return "\"s\": " + jsonNumber(t.s) + ", \"variance\": " + jsonNumber(t.variance) +
                     ", \"z\": " + jsonNumber(t.z) + ", \"p\": " + jsonNumber(t.p);
          }));
    field(Check::SenSlope, jsonCheck(c.senSlope, [](const SenSlope& t) {
              return "\"slope\": " + jsonNumber(t.slope) + ", \"lower\": " + jsonNumber(t.lower) +
                     ", \"upper\": " + jsonNumber(t.upper) + ", \"level\": " + jsonNumber(t.level);
          }));
    field(Check::Spearman, jsonCheck(c.spearman, [](const SpearmanTest& t) {
              return "\"rho\": " + jsonNumber(t.rho) + ", \"p\": " + jsonNumber(t.p);
          }));
    field(Check::Pettitt, jsonCheck(c.pettitt, [](const PettittTest& t) {
              return "\"k\": " + jsonNumber(t.k) + ", \"year\": " + optionalInt(t.year) +
                     ", \"position\": " + std::to_string(t.position) +
                     ", \"p\": " + jsonNumber(t.p);
          }));
    field(Check::WaldWolfowitz, jsonCheck(c.waldWolfowitz, [](const WaldWolfowitzTest& t) {
              return "\"r\": " + jsonNumber(t.r) + ", \"mean\": " + jsonNumber(t.mean) +
                     ", \"variance\": " + jsonNumber(t.variance) + ", \"z\": " + jsonNumber(t.z) +
                     ", \"p\": " + jsonNumber(t.p);
          }));
    field(Check::Lag1, jsonCheck(c.lag1, [](const Lag1Autocorrelation& t) {
              return "\"r\": " + jsonNumber(t.r) + ", \"lower\": " + jsonNumber(t.lower) +
                     ", \"upper\": " + jsonNumber(t.upper);
          }));
    field(Check::MannWhitney, jsonCheck(c.mannWhitney, [](const MannWhitneyTest& t) {
              return "\"u\": " + jsonNumber(t.u) + ", \"z\": " + jsonNumber(t.z) +
                     ", \"p\": " + jsonNumber(t.p) +
                     ", \"exact\": " + (t.exact ? "true" : "false") +
                     ", \"splitYear\": " + optionalInt(t.splitYear) +
                     ", \"splitPosition\": " + std::to_string(t.splitPosition);
          }));

    out += "      \"unavailable\": {";
    bool first = true;
    // Each row's verdict holds the reason of a check that could not be made.
    for (const CheckRow& row : checkRows(c, '.')) {
        if (row.available) continue;
        out += (first ? "" : ", ") + jsonString(CheckKeys[static_cast<std::size_t>(row.check)]) +
               ": " + jsonString(row.verdict);
        first = false;
    }
    out += "},\n      \"warnings\": [";
    const std::vector<CheckWarning> warnings = c.warnings();
    for (std::size_t i = 0; i < warnings.size(); ++i)
        out += (i == 0 ? "" : ", ") + jsonString(checkWarningCode(warnings[i]));
    out += "]\n    },\n";
    return out;
}

}  // namespace orvalia::cli
