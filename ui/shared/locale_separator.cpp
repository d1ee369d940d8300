#include "locale_separator.h"

#include "orvalia/numfmt.h"

namespace orvalia::ui {

char localeDecimalSeparator() { return userDecimalSeparator(); }

}  // namespace orvalia::ui
