// The program's way to the detailed window, whose module (details_module.cpp) is
// loaded when it is first needed rather than at start.
#pragma once

#include <QString>

namespace orvalia::ui {

class Dialogs;
class MainWindow;

// Makes the main window's request for the detailed analysis open the detailed
// window, loading its module at the first request. Should the module not load, a
// message says so and nothing opens.
void enableDetailsWindowOnDemand(MainWindow& main, Dialogs& dialogs);

// orvalia --details-screenshot OUT FILE through the module: the exit status, 0, or
// 1 with a message on standard error.
int saveDetailsScreenshotOnDemand(Dialogs& dialogs, const QString& out, const QString& dataFile);

}  // namespace orvalia::ui
