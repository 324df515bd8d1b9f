/*
 * Turns a laid-out print into drawing: paintPage draws one page's items, given in millimetres,
 * scaled to the device's logical DPI, and writePdf and writePng call it once per page. exportPrint
 * first drops the items marked not to be printed, then picks a writer by format name. QPdfWriter
 * renders into memory, and the bytes are then patched in place: the ToUnicode maps are renamed so
 * that copied text gives back the ideographs drawn, and the MediaBox numbers are rewritten. Both
 * patches keep every byte length, so the file's offsets stay valid. Font substitutions for Windows
 * family names are registered once per process, before anything is painted.
 */
#include "reports/print_painter.h"

#include "reports/print_export.h"
#include "reports/print_image.h"

#include <algorithm>
#include <cstdlib>

#include <QBuffer>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>

#include <zint.h>

namespace velmora::reports {

namespace {

// Templates written for Windows name its font families; these are the families installed here.
void substituteFamilies()
{
    // The static local runs the lambda once per process, so repeated paintPage calls do not
    // register the substitutions again.
    static const bool done = [] {
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString sans = QStringLiteral("Noto Sans CJK SC");
        for (const char *name : {"宋体", "SimSun", "新宋体", "NSimSun", "仿宋", "仿宋_GB2312", "楷体", "楷体_GB2312"})
            QFont::insertSubstitution(QString::fromUtf8(name), serif);
        for (const char *name : {"黑体", "SimHei", "微软雅黑", "Microsoft YaHei", "Arial", "Tahoma"})
            QFont::insertSubstitution(QString::fromUtf8(name), sans);
        return true;
    }();
    Q_UNUSED(done)
}

class Scale
{
public:
    // Device units per millimetre on each axis. At 600 dpi that is 600 / 25.4 ≈ 23.62, so a 210 mm
    // width becomes about 4961 units.
    explicit Scale(const QPaintDevice *device) : m_x(device->logicalDpiX() / 25.4), m_y(device->logicalDpiY() / 25.4) {}
    QPointF point(double x, double y) const { return {x * m_x, y * m_y}; }
    QRectF rect(double x, double y, double w, double h) const { return {x * m_x, y * m_y, w * m_x, h * m_y}; }
    // Uses the horizontal factor only, so pen widths and insets assume the device's X and Y
    // resolutions are equal.
    double length(double mm) const { return mm * m_x; }

private:
    double m_x;
    double m_y;
};

// The picture the layout read, decoded only when its header's size is within the limit: the drawing
// never touches the file, and never allocates what a forged header claims.
QImage decodedImage(const QByteArray &data)
{
    // An empty buffer means there is no picture, or it could not be read at layout time; the null
    // image returned makes callers skip the drawing.
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // size() reads only the header. The product is taken in qint64 so that a huge width times
    // height cannot overflow int before it is compared with the limit.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxImagePixels)
        return {};
    return reader.read();
}

QPen penFor(const PageItem &item, const Scale &s)
{
    // Frame lines of Text items are always black; Line and Box items use their colour when one is
    // set.
    QPen pen(item.color.isEmpty() || item.kind == ElementKind::Text ? QColor(Qt::black) : QColor(item.color));
    // Never thinner than one device unit, so a hairline still shows. For example, 0.2 mm at 150
    // dpi is about 1.18 units and is kept as it is.
    pen.setWidthF(std::max(s.length(item.lineWidth), 1.0));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void paintText(QPainter &p, const PageItem &item, const Scale &s)
{
    const QRectF r = s.rect(item.x, item.y, item.w, item.h);
    // frame is a bit set, and each side is drawn on its own. A text with an empty string still
    // gets its frame.
    if (item.frame != FrameNone) {
        p.setPen(penFor(item, s));
        if (item.frame & FrameLeft)
            p.drawLine(r.topLeft(), r.bottomLeft());
        if (item.frame & FrameTop)
            p.drawLine(r.topLeft(), r.topRight());
        if (item.frame & FrameRight)
            p.drawLine(r.topRight(), r.bottomRight());
        if (item.frame & FrameBottom)
            p.drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (item.text.isEmpty())
        return;
    QFont font(item.font.family);
    font.setPointSizeF(item.font.size);
    font.setBold(item.font.bold);
    // Latin runs of the CJK fonts would otherwise be shaped into alternate glyphs that carry no
    // character in the PDF, so a number like "SU26010100001" could not be searched or copied.
    font.setStyleStrategy(QFont::PreferNoShaping);
    p.setFont(font);
    p.setPen(item.color.isEmpty() ? QColor(Qt::black) : QColor(item.color));
    int flags = item.wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    flags |= item.align == HAlign::Center ? Qt::AlignHCenter : item.align == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
    flags |= item.valign == VAlign::Top ? Qt::AlignTop : item.valign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignVCenter;
    // A little room inside the frame lines, and nothing drawn outside the element.
    const double inset = s.length(0.6);
    const QRectF inner = r.adjusted(inset, 0, -inset, 0);
    // save and restore keep the clip from reaching the next item painted.
    p.save();
    p.setClipRect(r);
    p.drawText(inner, flags, item.text);
    p.restore();
}

// A barcode drawn as vectors by libzint: the bars are filled rectangles scaled into the element (a QR
// code keeps its squares square), the digits under an EAN code are drawn as text where libzint puts them.
void paintBarcode(QPainter &p, const PageItem &item, const Scale &s)
{
    // Every path after a successful create must end in ZBarcode_Delete, or the symbol leaks.
    zint_symbol *symbol = ZBarcode_Create();
    if (!symbol)
        return;
    switch (item.barcode) {
    case BarcodeKind::Ean13:
    // Both EAN kinds are handed to the same libzint symbology; nothing here tells them apart.
    case BarcodeKind::Ean8: symbol->symbology = BARCODE_EANX_CHK; break;
    case BarcodeKind::Code128: symbol->symbology = BARCODE_CODE128; break;
    case BarcodeKind::Qr:
        symbol->symbology = BARCODE_QRCODE;
        symbol->input_mode = UNICODE_MODE;
        break;
    }
    // Readable digits are drawn under linear codes only, never under a QR code.
    symbol->show_hrt = item.barcode == BarcodeKind::Qr ? 0 : 1;
    const QByteArray data = item.text.toUtf8();
    const int error =
        ZBarcode_Encode_and_Buffer_Vector(symbol, reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()), 0);
    // An encoding error, or a vector with no area, draws nothing. A result below ZINT_ERROR, such
    // as a warning, is still drawn.
    if (error >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        ZBarcode_Delete(symbol);
        return;
    }
    const QRectF r = s.rect(item.x, item.y, item.w, item.h);
    // Linear codes are stretched separately on each axis to fill the element exactly.
    double sx = r.width() / symbol->vector->width;
    double sy = r.height() / symbol->vector->height;
    double dx = r.left();
    double dy = r.top();
    // A QR code takes the smaller factor and is centred. In a 30 × 20 mm element it is scaled to
    // fit the 20 mm height, then shifted right by half of the 10 mm left over.
    if (item.barcode == BarcodeKind::Qr) {
        sx = sy = std::min(sx, sy);
        dx += (r.width() - symbol->vector->width * sx) / 2;
        dy += (r.height() - symbol->vector->height * sy) / 2;
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect *b = symbol->vector->rectangles; b; b = b->next) {
        if (b->colour == -1 || b->colour == 7)
            p.drawRect(QRectF(dx + b->x * sx, dy + b->y * sy, b->width * sx, b->height * sy));
    }
    p.setPen(Qt::black);
    for (const zint_vector_string *t = symbol->vector->strings; t; t = t->next) {
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        // The libzint font size is in symbol units, so it is scaled by sy and reduced to 90 %,
        // with at least one pixel.
        font.setPixelSize(std::max(1, int(t->fsize * sy * 0.9)));
        font.setStyleStrategy(QFont::PreferNoShaping);
        p.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(t->text), t->length);
        const double width = p.fontMetrics().horizontalAdvance(text);
        double x = dx + t->x * sx;
        // halign 0 centres the text on libzint's x and 2 puts its right edge there; any other
        // value leaves x as the left edge.
        if (t->halign == 0)
            x -= width / 2;
        else if (t->halign == 2)
            x -= width;
        p.drawText(QPointF(x, dy + t->y * sy), text);
    }
    p.restore();
    ZBarcode_Delete(symbol);
}

// An inclusive range of character codes that all map to one ideograph.
struct Equivalent
{
    uint first;
    uint last;
    uint ideograph;
};
const Equivalent Equivalents[] = {
#include "radical_equivalents.inc"
};

// A character code as the ToUnicode maps write it: four upper-case hex digits.
QByteArray codeHex(uint code)
{
    // For example, 0x41 becomes "0041". A code above 0xFFFF gives more than four digits, which the
    // rename below does not accept.
    return QByteArray::number(code, 16).toUpper().rightJustified(4, '0');
}

// Returns the input unchanged when it is not hex or when no range holds it; the first matching
// range wins. Targets above 0xFFFF are skipped because they do not fit in four digits.
QByteArray ideographOf(const QByteArray &hex)
{
    bool ok = false;
    const uint code = hex.toUInt(&ok, 16);
    if (!ok)
        return hex;
    for (const Equivalent &e : Equivalents) {
        if (code >= e.first && code <= e.last && e.ideograph <= 0xFFFF)
            return codeHex(e.ideograph);
    }
    return hex;
}

// Calls `rename` with every character code (four hex digits) the PDF's ToUnicode maps give a glyph
// and writes back what it returns. Codes keep their length, so no offset in the file moves.
template <typename Rename>
void forEachToUnicodeCode(QByteArray &pdf, Rename rename)
{
    qsizetype from = 0;
    for (;;) {
        // Each begincmap … endcmap block is scanned line by line, and the search then resumes
        // after it.
        const qsizetype begin = pdf.indexOf("begincmap", from);
        if (begin < 0)
            return;
        const qsizetype end = pdf.indexOf("endcmap", begin);
        if (end < 0)
            return;
        qsizetype lineStart = begin;
        bool inRange = false, inChar = false;
        while (lineStart < end) {
            qsizetype lineEnd = pdf.indexOf('\n', lineStart);
            if (lineEnd < 0 || lineEnd > end)
                lineEnd = end;
            const QByteArray line = pdf.mid(lineStart, lineEnd - lineStart);
            // The section markers only switch modes; the code tokens sit on the lines between
            // them.
            if (line.endsWith("beginbfrange"))
                inRange = true;
            else if (line.startsWith("endbfrange"))
                inRange = false;
            else if (line.endsWith("beginbfchar"))
                inChar = true;
            else if (line.startsWith("endbfchar"))
                inChar = false;
            else if (inRange || inChar) {
                // <glyph> <glyph> [<u> …] or <glyph> <glyph> <u> (ranges), <glyph> <u> (single codes).
                const int skip = inRange ? 2 : 1;
                // Counts the <…> tokens on the line; the first `skip` of them are glyph ids and
                // are never renamed.
                int token = 0;
                for (qsizetype i = lineStart; i < lineEnd; ++i) {
                    if (pdf.at(i) != '<')
                        continue;
                    const qsizetype close = pdf.indexOf('>', i);
                    if (close < 0 || close > lineEnd)
                        break;
                    // Only four-digit tokens are offered to the rename; longer ones, such as
                    // multi-character targets, are left alone.
                    if (token++ >= skip && close - i - 1 == 4) {
                        const QByteArray renamed = rename(pdf.mid(i + 1, 4));
                        // A replacement of any other length is dropped, so no offset moves.
                        if (renamed.size() == 4)
                            pdf.replace(i + 1, 4, renamed);
                    }
                    i = close;
                }
            }
            lineStart = lineEnd + 1;
        }
        from = end;
    }
}

bool isIdeographCode(uint code)
{
    // Codes above 0xFFFF are never counted, which matches the four hex digits the maps are
    // rewritten with.
    return code >= 0x2E80 && code <= 0xFFFF;
}

// The ideographs the document draws: what a reader copying text out of the PDF must get back.
QSet<uint> drawnIdeographs(const LaidOutDocument &doc)
{
    QSet<uint> drawn;
    for (const LaidOutPage &page : doc.pages) {
        for (const PageItem &item : page.items) {
            if (item.kind != ElementKind::Text)
                continue;
            // toUcs4 turns a surrogate pair into one code, which then fails the range test.
            for (char32_t c : item.text.toUcs4())
                if (isIdeographCode(c))
                    drawn.insert(c);
        }
    }
    return drawn;
}

// Makes the PDF's ToUnicode maps name the ideographs the text holds. The writer names a glyph by
// the lowest code the font gives it: a radical the font draws like an ideograph, or one of a pair
// of ideographs such as 户 and 戶, so "客户" copied out of the file read "客戶". Radicals have a
// fixed equivalent; a code that names no drawn character is given the drawn character that no
// code names, the nearest one where there are several.
void mendToUnicode(QByteArray &pdf, const QSet<uint> &drawn)
{
    QSet<uint> named;
    // First pass: radicals are given their fixed equivalent, and every code named after that is
    // recorded.
    forEachToUnicodeCode(pdf, [&](const QByteArray &hex) {
        const QByteArray mended = ideographOf(hex);
        named.insert(mended.toUInt(nullptr, 16));
        return mended;
    });
    // unnamed holds the drawn ideographs that no code names; strays holds the named ideographs
    // that are not drawn.
    QList<uint> unnamed, strays;
    for (uint c : drawn)
        if (!named.contains(c))
            unnamed.append(c);
    for (uint c : named)
        if (isIdeographCode(c) && !drawn.contains(c))
            strays.append(c);
    // Pairing needs both sides; otherwise the maps stay as the first pass left them.
    if (unnamed.isEmpty() || strays.isEmpty())
        return;
    // Strays are taken in ascending order, and each unnamed character is used at most once. For
    // example, stray 0x6236 (戶) with unnamed {0x6237 (户)} gives the pair at distance 1. Strays
    // beyond the number of unnamed characters stay as they are.
    std::sort(strays.begin(), strays.end());
    QHash<uint, uint> twinOf;
    for (uint stray : std::as_const(strays)) {
        if (unnamed.isEmpty())
            break;
        auto nearest = std::min_element(unnamed.begin(), unnamed.end(),
                                        [stray](uint a, uint b) { return std::abs(int(a) - int(stray)) < std::abs(int(b) - int(stray)); });
        twinOf.insert(stray, *nearest);
        unnamed.erase(nearest);
    }
    // Second pass: every code that names a stray is rewritten to that stray's twin.
    forEachToUnicodeCode(pdf, [&](const QByteArray &hex) {
        const auto twin = twinOf.constFind(hex.toUInt(nullptr, 16));
        return twin == twinOf.cend() ? hex : codeHex(twin.value());
    });
}

// The PDF writer rounds the page to whole points (216 mm would become 612 pt instead of 612.28):
// write the exact size back. The numbers keep their length, so no offset in the file moves.
void mendMediaBoxes(QByteArray &pdf, double widthMm, double heightMm)
{
    // Only MediaBoxes written as starting "0 0 " followed by width and height are matched.
    const QByteArray key = "/MediaBox [0 0 ";
    auto exact = [](const QByteArray &written, double mm) {
        // Six decimals. The exact text is used only when it has the same length as the number
        // written; otherwise the written number stays.
        const QByteArray text = QByteArray::number(mm * 72 / 25.4, 'f', 6);
        return text.size() == written.size() ? text : written;
    };
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = pdf.indexOf(key, from);
        if (at < 0)
            return;
        const qsizetype start = at + key.size();
        const qsizetype close = pdf.indexOf(']', start);
        if (close < 0)
            return;
        const QList<QByteArray> numbers = pdf.mid(start, close - start).trimmed().split(' ');
        if (numbers.size() == 2) {
            const QByteArray mended = exact(numbers.at(0), widthMm) + ' ' + exact(numbers.at(1), heightMm);
            // The pair is replaced only when the total length is unchanged, so the bytes after it
            // keep their offsets.
            if (mended.size() == numbers.at(0).size() + 1 + numbers.at(1).size())
                pdf.replace(start, mended.size(), mended);
        }
        from = close;
    }
}

} // namespace

QPageLayout printPageLayout(const LaidOutDocument &doc)
{
    // QPageSize keeps sizes portrait; a sheet wider than high is that size turned.
    const double w = doc.pageWidthMm, h = doc.pageHeightMm;
    // For example, 297 × 210 mm is wide, so it becomes the 210 × 297 size in landscape.
    const bool wide = w > h;
    // ExactMatch keeps a custom size as given instead of snapping it to a nearby standard size.
    const QPageSize size(QSizeF(wide ? h : w, wide ? w : h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void paintPage(QPainter &p, const LaidOutPage &page, const PageBackground *background, bool showUnprinted)
{
    // Registered before the first QFont is made for this page.
    substituteFamilies();
    const Scale s(p.device());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The background is drawn first, beneath every item, and only when a path is set.
    if (background && !background->path.isEmpty()) {
        const QImage image = decodedImage(background->data);
        if (!image.isNull() && background->w > 0) {
            // A height of 0 follows the picture's proportions: a 2000 × 1000 image at w = 100 mm
            // gets h = 50 mm. max(1, …) avoids a division by zero.
            const double h = background->h > 0 ? background->h : background->w * image.height() / std::max(1, image.width());
            p.save();
            p.setOpacity(background->opacity);
            p.drawImage(s.rect(background->x, background->y, background->w, h), image);
            p.restore();
        }
    }
    for (const PageItem &item : page.items) {
        // Unprinted items appear only when showUnprinted is set, and then dimmed to 35 %.
        if (!item.printed && !showUnprinted)
            continue;
        p.setOpacity(item.printed ? 1.0 : 0.35);
        switch (item.kind) {
        case ElementKind::Text: paintText(p, item, s); break;
        case ElementKind::Line:
            p.setPen(penFor(item, s));
            p.drawLine(s.point(item.x, item.y), s.point(item.x + item.w, item.y + item.h));
            break;
        case ElementKind::Box:
            p.setPen(penFor(item, s));
            p.setBrush(Qt::NoBrush);
            p.drawRect(s.rect(item.x, item.y, item.w, item.h));
            break;
        case ElementKind::Image: {
            const QImage image = decodedImage(item.imageData);
            if (image.isNull())
                break;
            const QRectF r = s.rect(item.x, item.y, item.w, item.h);
            // The picture keeps its aspect ratio and is anchored at the top left, not centred.
            const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.topLeft(), fitted), image);
            break;
        }
        case ElementKind::Barcode: paintBarcode(p, item, s); break;
        // Columns items draw nothing here.
        case ElementKind::Columns: break;
        }
    }
    // Resets the opacity so that the next thing drawn with this painter does not inherit the last
    // item's.
    p.setOpacity(1.0);
}

bool writePdf(const LaidOutDocument &doc, const QString &path, QString *error)
{
    // QSaveFile replaces the target only on commit, so a failure leaves any existing file
    // untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("不能写入文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    // The PDF is rendered into memory first so that its bytes can be patched before anything
    // reaches the file.
    QByteArray pdf;
    {
        // The scope closes the painter's writer and buffer, so the PDF bytes are complete before
        // they are patched.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 600 dpi, Scale works with about 23.62 units per millimetre.
        writer.setResolution(600);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("Velmora账务管理信息系统"));
        writer.setPageLayout(printPageLayout(doc));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("不能生成 PDF：%1").arg(path);
            file.cancelWriting();
            return false;
        }
        for (int i = 0; i < doc.pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            // No background is passed here.
            paintPage(painter, doc.pages.at(i));
        }
        painter.end();
    }
    mendToUnicode(pdf, drawnIdeographs(doc));
    mendMediaBoxes(pdf, doc.pageWidthMm, doc.pageHeightMm);
    if (file.write(pdf) != pdf.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("不能写入文件 %1：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// One PNG per page. A single page goes to `path` itself; otherwise "out/bill.png" with three pages
// gives out/bill-1.png to out/bill-3.png.
QStringList writePng(const LaidOutDocument &doc, const QString &path, int dpi, QString *error)
{
    QStringList written;
    const QFileInfo info(path);
    const QString stem = info.path() + QLatin1Char('/') + info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    const double dotsPerMm = dpi / 25.4;
    for (int i = 0; i < doc.pages.size(); ++i) {
        // At 150 dpi, an A4 page becomes 1240 × 1754 pixels.
        QImage image(qRound(doc.pageWidthMm * dotsPerMm), qRound(doc.pageHeightMm * dotsPerMm), QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(dotsPerMm * 1000));
        image.setDotsPerMeterY(qRound(dotsPerMm * 1000));
        // The pixels are filled white first so that blank areas are white.
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            paintPage(painter, doc.pages.at(i));
        }
        const QString file = doc.pages.size() == 1 ? path : stem + QStringLiteral("-%1.").arg(i + 1) + suffix;
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
            if (error)
                *error = QStringLiteral("不能写入文件 %1").arg(file);
            // Pages already saved stay on disk, but the empty list reports failure.
            return {};
        }
        written << file;
    }
    return written;
}

} // namespace velmora::reports

namespace velmora::reports {

QStringList printFormats()
{
    return {QStringLiteral("pdf"), QStringLiteral("png"), QStringLiteral("html"), QStringLiteral("xlsx"), QStringLiteral("txt")};
}

bool exportPrint(const LaidOutDocument &all, const QString &format, const QString &path, QStringList *written, QString *error)
{
    // Items marked not to be printed never reach any file format.
    const LaidOutDocument doc = printedItemsOnly(all);
    const QString f = format.toLower();
    if (f == QLatin1String("pdf")) {
        if (!writePdf(doc, path, error))
            return false;
        if (written)
            *written = {path};
        return true;
    }
    if (f == QLatin1String("png")) {
        const QStringList files = writePng(doc, path, 150, error);
        if (written)
            *written = files;
        // Success is a non-empty list, so a document with no pages returns false without setting
        // an error.
        return !files.isEmpty();
    }
    bool ok = false;
    if (f == QLatin1String("html"))
        ok = writePrintHtml(doc, path, error);
    else if (f == QLatin1String("xlsx"))
        ok = writePrintXlsx(doc, path, error);
    else if (f == QLatin1String("txt"))
        ok = writePrintText(doc, path, error);
    else if (error)
        *error = QStringLiteral("不认识的格式：%1（可用：%2）").arg(format, printFormats().join(QStringLiteral("、")));
    if (ok && written)
        *written = {path};
    return ok;
}

} // namespace velmora::reports
