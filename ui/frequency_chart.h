// The drawing surface of the frequency chart. What is drawn is kept in an image of
// the surface's own, so it survives repaints and is part of the window's grab().
// Rendered into a vector device (an SVG or PDF export of the window), the surface
// draws the same chart again as lines instead of the image.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <array>
#include <optional>

#include "curve_colours.h"
#include "orvalia/analysis.h"

namespace orvalia::ui {

class FrequencyChart : public QFrame {
    Q_OBJECT
public:
    explicit FrequencyChart(QWidget* parent = nullptr);

    // Clears the surface and draws the dotted grid and the three quantile curves on
    // a y axis from 0 to yMax (yMax > 0) and an x axis from 0 to ln 1000.
    void draw(const ResultsTable& results, double yMax);

    // Clears the surface to white; nothing of an earlier chart remains.
    void clear();

    // The retained drawing, at the surface's device pixel ratio; blank white until
    // the first draw.
    const QImage& image() const { return image_; }

    // Size of the drawing area (inside the border) in device-independent pixels.
    QSize drawingArea() const { return contentsRect().size(); }

signals:
    // A click with the left mouse button: pressed and released on the surface.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Drawing {
        ResultsTable results;
        double yMax;
    };
    // The grid and the curves on a painter whose origin is the drawing area's corner.
    static void paintDrawing(QPainter& painter, const Drawing& drawing, QSize area);

    QImage image_;
    std::optional<Drawing> drawing_;  // what the image shows; nullopt when blank
    bool pressed_ = false;
};

}  // namespace orvalia::ui
