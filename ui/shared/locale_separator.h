// The decimal separator that both windows write their numbers with.
#pragma once

namespace orvalia::ui {

// The decimal separator of the user's locale, decided by the core from LC_ALL,
// LC_NUMERIC and LANG as for the command-line tool: QLocale's separator for the
// same locale, as one byte.
char localeDecimalSeparator();

}  // namespace orvalia::ui
