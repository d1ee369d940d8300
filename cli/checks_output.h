// The hypothesis checks of a record in orvalia-cli's text and json output.
//
// text: a Spanish section, after a blank line: a heading with the level and whether
//   time is the years or the file order, then per check its name and verdict (or why
//   it could not be made) and, indented below, its figures and p (checkRows).
// json: the field "checks", an object with "fileOrder", one object per check under
//   its key (CheckKeys) with its figures in full precision and its "verdict", null
//   for a check that could not be made, "unavailable" naming those with their reason
//   and "warnings" the codes of the rejecting checks (CheckWarningCodes).
#pragma once

#include <string>
#include <vector>

#include "orvalia/checks.h"

namespace orvalia::cli {

// The warnings of the rejecting checks, in the order of Check, each its code
// (CheckWarningCodes) and "name: verdict" ("Pettitt (cambio): posible cambio después de
// 1898"), for the text's "Avisos:" and the json's top-level "warnings".
struct CheckWarningLine {
    std::string code;
    std::string message;
};
std::vector<CheckWarningLine> checkWarningLines(const HypothesisChecks& checks,
                                                char decimalSeparator);

// The section of the text output.
void appendChecksText(std::string& text, const HypothesisChecks& checks, char decimalSeparator);

// The "checks" field on its own lines, indented as the file's other fields and ended
// by a comma.
std::string checksJsonField(const HypothesisChecks& checks);

}  // namespace orvalia::cli
