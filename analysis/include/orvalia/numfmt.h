// Number texts: the display patterns of the window and the report, and reading
// such texts back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvalia {

// "0" is a digit always written, "#" one written only when significant; no grouping.
inline constexpr std::string_view kStatPattern = "#0.000";     // statistics labels
inline constexpr std::string_view kQuantilePattern = "#0.00";  // Gumbel and LPIII cells
inline constexpr std::string_view kSqrtEtPattern = "##.00";    // SQRT and MEDIA cells
inline constexpr std::string_view kReportValuePattern = "##0.00";
inline constexpr std::string_view kAxisPattern = "#.0";  // chart value labels
inline constexpr std::string_view kReportPeriodPattern = "##0";

// Formats v with a pattern of the form [#0]*(.[0#]*)?. Rounding is half away from
// zero on the value's 15-significant-digit decimal form; a negative value that
// rounds to zero shows no minus sign.
std::string formatNumber(double v, std::string_view pattern, char decimalSeparator);

// Shortest text that reads back to exactly v, with the given decimal separator and
// an exponent when that is shorter ("1e-05"). Not-a-number and infinities give
// "nan", "inf" and "-inf".
std::string shortestNumber(double v, char decimalSeparator = '.');
// The same text, appended to `out`.
void appendShortestNumber(std::string& out, double v, char decimalSeparator = '.');

// A level (0.9, 0.975) as a percentage for "al 90 %": the fewest decimals whose
// reading, divided by 100, is the level again ("90", "97,5", "99,99999").
std::string levelPercentText(double level, char decimalSeparator);

// Reads a text written by formatNumber (optional sign, digits, one decimal
// separator, digits; blanks around it allowed). Empty or anything else: nullopt.
std::optional<double> parseNumber(std::string_view text, char decimalSeparator);

// Decimal separator of a locale name such as "es_ES.UTF-8", "en_DK", "sr_Latn_RS" or
// "es-419": CLDR's decimal symbol for that locale, as the Qt window finds it, with
// ',' for a comma and '.' for everything else (also "C", "POSIX", an empty name and
// a language without locale data). A territory without a locale of its own takes
// the language's default.
char decimalSeparatorForLocale(std::string_view localeName);

// The locale name that governs numbers: the first non-empty of LC_ALL, LC_NUMERIC
// and LANG (empty when none is set), as the C library and Qt take it.
std::string numericLocaleFromEnvironment();

// The user's decimal separator, the one both programs write: that of
// numericLocaleFromEnvironment().
char userDecimalSeparator();

// Figures for texts read by people beside other figures (the extended tables and the
// warnings): from this magnitude on a figure is written in exponent form.
inline constexpr double kExponentFormFrom = 1e15;

// formatNumber(v, pattern, sep) below kExponentFormFrom in magnitude; from there on
// three significant digits and a decimal exponent, "1,99e234" or "-3,70e99".
std::string formatFigure(double v, std::string_view pattern, char decimalSeparator);

}  // namespace orvalia
