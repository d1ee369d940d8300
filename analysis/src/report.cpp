#include "orvalia/report.h"

#include "orvalia/numfmt.h"

namespace orvalia {

namespace {

constexpr int kZoneWidth = 14;

const std::string kHeading =
    "             Tr            Gumbel         LPIII         SQRT         Media ";
const std::string kRule =
    "            ----          --------       -------       ------       ------- ";

std::string reformat(const std::string& cell, std::string_view pattern, char sep) {
    const auto value = parseNumber(cell, sep);
    return value ? formatNumber(*value, pattern, sep) : cell;
}

}  // namespace

GridTexts emptyGridTexts() {
    GridTexts grid;
    for (int r = 0; r < kPeriodCount; ++r) grid.tr[r] = ReturnPeriodTexts[r];
    return grid;
}

std::string buildReport(const GridTexts& grid, char decimalSeparator) {
    std::string out = kHeading + "\r\n" + kRule + "\r\n";
    for (int r = 0; r < kPeriodCount; ++r) {
        std::string items[1 + kGridColumns] = {" "};
        for (int c = 0; c < kGridColumns; ++c)
            items[1 + c] =
                reformat((grid.*GridColumns[c])[r],
                         c == 0 ? kReportPeriodPattern : kReportValuePattern, decimalSeparator);
        std::string line;
        for (const auto& item : items) {
            // Each item after the first starts at the next zone start past the text
            // written so far, so an item of 14 or more characters pushes the rest on.
            if (!line.empty()) line.resize((line.size() / kZoneWidth + 1) * kZoneWidth, ' ');
            line += item;
        }
        out += line + "\r\n";
    }
    return out;
}

}  // namespace orvalia
