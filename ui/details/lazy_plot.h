// A chart that draws itself only while it is on show. A QCustomPlot replot draws
// the whole chart into its buffer at once, seen or not; the charts on the detailed
// window's tabs are given a new analysis while another tab is on show, several
// times (the data, the station, the units), and each replot would cost the window
// its first frame. Out of sight, a replot asked for waits, and the chart draws once
// when it is shown.
#pragma once

#include <qcustomplot.h>

namespace orvalia::ui {

class LazyPlot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

protected:
    // Replots now when on show; otherwise when next shown.
    void replotWhenSeen() {
        if (isVisible()) {
            replot();
        } else {
            pending_ = true;
        }
    }

    void showEvent(QShowEvent* event) override {
        QCustomPlot::showEvent(event);
        if (!pending_) return;
        pending_ = false;
        replot();
    }

private:
    bool pending_ = false;
};

}  // namespace orvalia::ui
