// The program's two windows put together: the main window's request for the
// detailed analysis opens its detailed window, and every analysis shown in the
// main window is followed there. Neither window knows the other; only this does.
#pragma once

#include <QString>

#include "orvalia/extended.h"

namespace orvalia::ui {

class DetailsWindow;
class Dialogs;
class MainWindow;

// Makes the main window's request for the detailed analysis ("Análisis
// detallado…", Ctrl+D, a click on the chart) open its detailed window, whose runs
// draw `replicates` bootstrap replicates.
void enableDetailsWindow(MainWindow& main, Dialogs& dialogs, int replicates = kDefaultReplicates);

// The main window's detailed window, made at the first call (following every
// analysis of the main window from then on), shown and raised.
DetailsWindow* openDetailsWindow(MainWindow& main, Dialogs& dialogs,
                                 int replicates = kDefaultReplicates);

// orvalia --details-screenshot OUT FILE: analyses FILE, opens the detailed window
// at its default size with every control at its default, waits for the bootstrap
// and the catalogue's fits, and writes the window's picture to OUT as a PNG. The
// exit status: 0, or 1 with a message on standard error.
int saveDetailsScreenshot(Dialogs& dialogs, const QString& out, const QString& dataFile);

}  // namespace orvalia::ui
