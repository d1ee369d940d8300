// Our SVG pictures and their rendering, and the list of the pictures that are
// rendered once when the program is built (orvalia-render-pictures), so that the
// window shows them without parsing or rasterising anything at start.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <array>

namespace orvalia::ui {

// Resource path of one of our pictures, e.g. picturePath("abrir").
QString picturePath(const QString& name);

// Renders an SVG picture into a transparent image of `size` device pixels.
QImage renderPicture(const QString& path, QSize size);

// One picture at one size, as the window shows it on a screen of one device pixel
// to the pixel.
struct PictureSize {
    const char* name;
    int width;
    int height;
};

// The toolbar's pictures, the window icon's seven sizes and the two logos.
inline constexpr std::array<PictureSize, 14> kPrerenderedPictures = {{
    {"abrir", 48, 48},
    {"guardar", 48, 48},
    {"imprimir", 48, 48},
    {"ayuda", 48, 48},
    {"salir", 48, 48},
    {"orvalia", 16, 16},
    {"orvalia", 24, 24},
    {"orvalia", 32, 32},
    {"orvalia", 48, 48},
    {"orvalia", 64, 64},
    {"orvalia", 128, 128},
    {"orvalia", 256, 256},
    {"logo-square", 90, 90},
    {"logo-wide", 391, 90},
}};

// The pixels of kPrerenderedPictures[i] as renderPicture gave them at build time
// (QImage::Format_ARGB32_Premultiplied, width × height values, rows top down), in
// the generated rendered_pictures.cpp.
extern const std::array<const quint32*, kPrerenderedPictures.size()> kPrerenderedPixels;

}  // namespace orvalia::ui
