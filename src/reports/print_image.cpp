/*
 * Reads a picture file for printing and finds its size in pixels from the format's header alone,
 * without decoding the picture. readPrintImage reads the file through readRegularFile under the
 * size cap and turns each failure into a reason that names the file. It then calls imagePixelSize,
 * which recognises PNG, JPEG, GIF and BMP by their leading bytes. The dimensions come from fixed
 * offsets or, for JPEG, from walking segments in jpegSize.
 */
#include "reports/print_image.h"

#include "app/file_access.h"

#include <QDir>
#include <limits>

namespace velmora::reports {

namespace {

// Reads the bytes most significant first, at most 4 of them. The caller must already have checked
// that every byte from at onwards lies inside d.
quint32 bigEndian(const QByteArray &d, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | quint8(d.at(at + i));
    return v;
}

// Least significant byte first: the bytes 0x34 0x12 give 0x1234.
quint32 littleEndian(const QByteArray &d, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(d.at(at + i));
    return v;
}

// JPEG: the frame header (SOF0–SOF15 but DHT, JPG and DAC) after the markers before it.
bool jpegSize(const QByteArray &d, int *width, int *height)
{
    // Starts after the two-byte start marker that imagePixelSize has checked.
    qsizetype at = 2;
    // Four bytes are needed to read a marker and its length.
    while (at + 4 <= d.size()) {
        if (quint8(d.at(at)) != 0xFF)
            return false;
        const quint8 marker = quint8(d.at(at + 1));
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2; // markers without a length
            continue;
        }
        const quint32 length = bigEndian(d, at + 2, 2);
        // A segment length counts its own two bytes, so anything below 2 is malformed.
        if (length < 2)
            return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // In a frame header, the length is followed by one precision byte, then the height and the
        // width of two bytes each, at at+5 and at+7; the header ends at at+9.
        if (frame) {
            if (at + 9 > d.size())
                return false;
            *height = int(bigEndian(d, at + 5, 2));
            *width = int(bigEndian(d, at + 7, 2));
            return true;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false; // end of image or the scan before any frame header
        // Skips the two marker bytes plus the segment, since the segment's length excludes the
        // marker.
        at += 2 + qsizetype(length);
    }
    return false;
}

} // namespace

bool imagePixelSize(const QByteArray &d, int *width, int *height)
{
    *width = *height = 0;
    if (d.size() >= 24 && d.startsWith("\x89PNG\r\n\x1a\n") && d.mid(12, 4) == "IHDR") {
        const quint32 w = bigEndian(d, 16, 4), h = bigEndian(d, 20, 4);
        // Each dimension must fit a signed int.
        if (w > 0x7fffffff || h > 0x7fffffff)
            return false;
        *width = int(w);
        *height = int(h);
        return true;
    }
    if (d.size() >= 4 && quint8(d.at(0)) == 0xFF && quint8(d.at(1)) == 0xD8)
        return jpegSize(d, width, height);
    // GIF dimensions are 16-bit and never negative; readPrintImage refuses a zero later.
    if (d.size() >= 10 && (d.startsWith("GIF87a") || d.startsWith("GIF89a"))) {
        *width = int(littleEndian(d, 6, 2));
        *height = int(littleEndian(d, 8, 2));
        return true;
    }
    if (d.size() >= 26 && d.startsWith("BM")) {
        const qint32 w = qint32(littleEndian(d, 18, 4)), h = qint32(littleEndian(d, 22, 4));
        // The lowest qint32 is refused as a height because its negation does not fit.
        if (w <= 0 || h == 0 || h == std::numeric_limits<qint32>::min())
            return false;
        *width = w;
        *height = h < 0 ? -h : h; // a negative height stores the rows top down
        return true;
    }
    return false;
}

PrintImage readPrintImage(const QString &path, QString *reason)
{
    const QString shown = QDir::toNativeSeparators(path);
    const FileContents file = readRegularFile(path, MaxImageFileBytes);
    // Stores the reason when one is asked for and returns an empty image, which isNull reports.
    auto refuse = [&](const QString &why) {
        if (reason)
            *reason = why;
        return PrintImage{};
    };
    switch (file.state) {
    case FileState::Regular: break;
    case FileState::Missing: return refuse(QStringLiteral("找不到图片 %1").arg(shown));
    case FileState::NotRegular: return refuse(QStringLiteral("图片 %1 不是普通文件（可能是文件夹、管道或设备），不能读取").arg(shown));
    case FileState::NoPermission: return refuse(QStringLiteral("没有权限读取图片 %1：%2").arg(shown, file.error));
    case FileState::Failed: return refuse(QStringLiteral("无法读取图片 %1：%2").arg(shown, file.error));
    }
    // The size is checked only after the file has been read as a regular one; the message shows
    // megabytes with one decimal.
    if (file.tooLarge)
        return refuse(QStringLiteral("图片 %1 太大（%2 MB，最多 %3 MB）")
                          .arg(shown)
                          .arg(double(file.size) / (1024 * 1024), 0, 'f', 1)
                          .arg(MaxImageFileBytes / (1024 * 1024)));
    PrintImage image;
    if (!imagePixelSize(file.data, &image.width, &image.height) || image.width <= 0 || image.height <= 0)
        return refuse(QStringLiteral("图片 %1 不是可用的 PNG、JPEG、GIF 或 BMP 图片").arg(shown));
    // Multiplied in 64 bits, since two valid ints can overflow an int. The limit is shown in units
    // of ten thousand pixels.
    if (qint64(image.width) * image.height > MaxImagePixels)
        return refuse(QStringLiteral("图片 %1 太大（%2×%3 像素，最多 %4 万像素）")
                          .arg(shown)
                          .arg(image.width)
                          .arg(image.height)
                          .arg(MaxImagePixels / 10000));
    image.path = path;
    image.data = file.data;
    return image;
}

} // namespace velmora::reports
