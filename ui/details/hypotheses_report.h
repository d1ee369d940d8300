// The hypothesis checks of the annual maxima as a table: the rows of checkRows under
// "Prueba", "Estadístico", "p" and "Veredicto", for the window's "Hipótesis" table,
// its CSV and clipboard exports and the PDF study report, so that all of them show
// the same texts.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "details_tables.h"
#include "orvalia/checks.h"

namespace orvalia::ui {

// Key "hipotesis", title "Hipótesis"; one row per check, in the order of Check. A
// check that could not be made has empty figures and its reason as the verdict.
// The texts carry the given decimal separator (use '.' for CSV).
DetailTable hypothesisTable(const HypothesisChecks& checks, char decimalSeparator);

// For each row of hypothesisTable: whether that test rejects at 5 % (it warns).
std::vector<bool> rejectingRows(const HypothesisChecks& checks);

// "Los datos no tienen años: …" when the checks took the file order, else empty.
QString fileOrderNote(const HypothesisChecks& checks);

// How the rejecting rows are marked, said below the table.
QString rejectionNote();

// One line for each rejecting check, for the window's warnings above everything:
// "Hipótesis: posible cambio después de 1898 (Pettitt, p < 0,001)." The verdict is
// the core's; the test is named without what it looks for, and a p-value that rounds
// to zero is said as below the last shown decimal.
QStringList hypothesisWarnings(const HypothesisChecks& checks, char decimalSeparator);

// The checks for the study report: the table, rejecting rows in bold dark red,
// then the notes.
// A fragment to place under the report's own heading; its table has the report's
// "data" class.
QString hypothesesHtml(const HypothesisChecks& checks, char decimalSeparator);

}  // namespace orvalia::ui
