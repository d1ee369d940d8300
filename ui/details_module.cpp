// The detailed window as a module of its own, loaded by the program when the window
// is first asked for (details_loader.h): it and the libraries only it uses (the
// charts' QCustomPlot among them) are not loaded at start. Everything else it uses
// is the program's own, which exports its symbols for it.
#include <QString>

#include "window_wiring.h"

extern "C" {

Q_DECL_EXPORT void orvaliaOpenDetailsWindow(orvalia::ui::MainWindow* main,
                                            orvalia::ui::Dialogs* dialogs) {
    orvalia::ui::openDetailsWindow(*main, *dialogs);
}

Q_DECL_EXPORT int orvaliaSaveDetailsScreenshot(orvalia::ui::Dialogs* dialogs, const QString* out,
                                               const QString* dataFile) {
    return orvalia::ui::saveDetailsScreenshot(*dialogs, *out, *dataFile);
}
}
