// The catalogue of distributions in orvalia-cli's three formats (--extended, with
// --distributions choosing the entries).
//
// text: after the extended sections, the sample's L-moments, a table of every
//   chosen entry (the quantiles at 10, 100 and 1000 years, AIC, BIC and the place by
//   AIC), the parameters of each, and the entries that could not be fitted and the
//   warnings.
// csv: each period row ends with, for every chosen entry, its quantile and limits
//   (the main methods have theirs among the main columns already) and its AIC, BIC
//   and place, the same on each of the file's rows: <key>, <key>Lower, <key>Upper,
//   <key>Aic, <key>Bic, <key>Rank.
// json: the file's object gets "lmoments" and "distributions" (catalogueJsonFields),
//   written by nlohmann-json, numbers in their shortest round-trip form, null where
//   not finite.
#pragma once

#include <string>
#include <vector>

#include "orvalia/catalogue_analysis.h"

namespace orvalia::cli {

// The csv columns of the chosen entries, each after a comma.
std::string catalogueCsvColumns(const std::vector<std::string>& keys);
// Period row j's fields of those columns, each after a comma.
void appendCatalogueCsv(std::string& row, const CatalogueResult& catalogue, int j);

// The sections of the text output, each after a blank line; the table is a choice
// of the columns of the core's (distributionsTable), its limits at confidenceLevel.
void appendCatalogueText(std::string& text, const CatalogueResult& catalogue,
                         double confidenceLevel, char decimalSeparator);

// "lmoments" and "distributions", each on its own line indented as the file's other
// fields and ended by a comma; messages with decimalSeparator.
std::string catalogueJsonFields(const CatalogueResult& catalogue, char decimalSeparator);

}  // namespace orvalia::cli
