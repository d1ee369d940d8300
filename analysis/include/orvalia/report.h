// The results report: 11 lines ending in CR LF, items in print zones of 14 columns.
#pragma once

#include <array>
#include <string>

#include "orvalia/tables.h"

namespace orvalia {

inline constexpr int kGridColumns = 5;

// Heads of the results grid's columns, left to right.
inline constexpr std::array<const char*, kGridColumns> GridHeads = {"TR", "GUMBEL", "LPIII", "SQRT",
                                                                    "MEDIA"};

// The 45 texts of the results grid, as the window shows them, by column and row.
struct GridTexts {
    std::array<std::string, kPeriodCount> tr;
    std::array<std::string, kPeriodCount> gumbel;
    std::array<std::string, kPeriodCount> lpiii;
    std::array<std::string, kPeriodCount> sqrt;
    std::array<std::string, kPeriodCount> media;
};

// The grid's columns in the order of GridHeads, as members: grid.*GridColumns[c].
using GridColumn = std::array<std::string, kPeriodCount>;
inline constexpr std::array<GridColumn GridTexts::*, kGridColumns> GridColumns = {
    &GridTexts::tr, &GridTexts::gumbel, &GridTexts::lpiii, &GridTexts::sqrt, &GridTexts::media};

// A grid before any analysis: the fixed return periods and empty value cells.
GridTexts emptyGridTexts();

// The report file's bytes. Each cell is read back as a number and written with the
// report patterns ("##0" for the period, "##0.00" for the values); a cell that is not
// a number is written as it stands.
std::string buildReport(const GridTexts& grid, char decimalSeparator);

}  // namespace orvalia
