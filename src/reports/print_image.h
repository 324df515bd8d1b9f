#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::reports {

// The pictures a template draws (its images and its background) are read once, when the print is laid
// out, and handed to the drawing as their bytes, so nothing reads the file again while pages are drawn.
// A picture is read only from a regular file of limited size and only in a format whose size in pixels
// its header gives, so a pipe or a device never blocks a print and a small file that claims a huge
// picture never makes the drawing allocate it.
inline constexpr qint64 MaxImageFileBytes = 16 * 1024 * 1024;
inline constexpr qint64 MaxImagePixels = 40'000'000; // a sheet of A4 scanned at 600 dpi has 35 million

struct PrintImage
{
    QString path;
    QByteArray data;
    int width = 0; // pixels, from the header
    int height = 0;
    bool isNull() const { return data.isEmpty(); }
};

// Reads the picture; an empty one with the reason (naming the file) when it cannot be used.
PrintImage readPrintImage(const QString &path, QString *reason);

// The size in pixels a PNG, JPEG, GIF or BMP header gives; false for other data.
bool imagePixelSize(const QByteArray &data, int *width, int *height);

} // namespace velmora::reports
