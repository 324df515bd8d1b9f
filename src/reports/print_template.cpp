/*
 * Reads print templates from XML and writes them back. The layout is a <template> root with page,
 * font, background and band children, each band holding text, line, box, image, columns and
 * barcode elements. Reader walks a QXmlStreamReader one level at a time, checks every attribute
 * (numbers, millimetre ranges, flags, keyword sets) and throws TemplateError carrying file and
 * line at the first problem; the expressions in texts are compiled while reading so errors surface
 * then. writeTemplate emits the same structure, leaving out several attributes when they hold the
 * values the reader would fall back to. The preset table maps sheet names to millimetre sizes for
 * both reading and callers.
 */
#include "reports/print_template.h"

#include "reports/print_expression.h"

#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace velmora::reports {

// The shown message carries the line only when it is positive; the parts are also kept apart for
// callers.
TemplateError::TemplateError(const QString &file, int line, const QString &reason)
    : UserError(line > 0 ? QStringLiteral("模板 %1 第 %2 行：%3").arg(file).arg(line).arg(reason)
                         : QStringLiteral("模板 %1：%2").arg(file, reason)),
      m_file(file),
      m_line(line),
      m_reason(reason)
{}

namespace {

// A named sheet with its width and height in millimetres.
struct Preset
{
    const char *name;
    double width;
    double height;
};

// The sheets a shop feeds: continuous forms (全张, 二等分, 三等分), the bill form and the office sizes.
const Preset Presets[] = {
    {"全张", 241, 279.4}, {"二等分", 241, 139.7}, {"三等分", 241, 93.1}, {"216x150", 216, 150}, {"A4", 210, 297}, {"A5", 148, 210},
};

// Maps the band type attribute to BandKind; the reader validates against it and bandKindName
// searches it in reverse.
const QHash<QString, BandKind> &bandKinds()
{
    static const QHash<QString, BandKind> kinds{
        {QStringLiteral("pageHeader"), BandKind::PageHeader}, {QStringLiteral("header"), BandKind::Header},
        {QStringLiteral("detail"), BandKind::Detail},         {QStringLiteral("child"), BandKind::Child},
        {QStringLiteral("footer"), BandKind::Footer},         {QStringLiteral("pageFooter"), BandKind::PageFooter},
    };
    return kinds;
}

// Rounds to a tenth of a millimetre, e.g. 12.36 gives 12.4.
double tenth(double mm)
{
    return std::round(mm * 10) / 10;
}

// Up to 10 significant digits after rounding, so whole sizes lose their decimals: 150 gives "150",
// 93.1 gives "93.1".
QString mmText(double mm)
{
    return QString::number(tenth(mm), 'g', 10);
}

// Parses one document; every error throws, so read() either returns a complete template or none at
// all.
class Reader
{
public:
    Reader(const QByteArray &xml, const QString &file) : m_xml(xml), m_file(file) {}

    PrintTemplate read()
    {
        PrintTemplate t;
        // The first start element must be <template>; anything else fails before any child is
        // read.
        if (!nextElement() || m_xml.name() != QLatin1String("template"))
            fail(QStringLiteral("根元素应是 <template>"));
        t.title = m_xml.attributes().value(QLatin1String("title")).toString();
        // Each handler consumes its child up to the end tag, so the loop continues at the next
        // sibling. Order is free; bands accumulate, while a second <page> or <font> starts from
        // the values the first one left.
        while (nextElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page"))
                readPage(t.page);
            else if (name == QLatin1String("font")) {
                readFont(t.font);
                // readFont reads only attributes; the end of <font> is consumed here.
                endEmptyElement();
            } else if (name == QLatin1String("background"))
                readBackground(t.background);
            else if (name == QLatin1String("band"))
                t.bands << readBand();
            else
                fail(QStringLiteral("不认识的元素 <%1>").arg(name.toString()));
        }
        // A stream error still pending after the last child becomes a TemplateError.
        if (m_xml.hasError())
            failXml();
        return t;
    }

private:
    // The next start element inside the current one; false at its end.
    bool nextElement()
    {
        // Skips whitespace, comments and other tokens; a start tag means descend, an end tag means
        // the current element is closed.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
            // Stray text between elements is an error, quoted trimmed in the message.
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                fail(QStringLiteral("此处不能有文字：%1").arg(m_xml.text().toString().trimmed()));
        }
        // Reaching the end of input without an end tag is reported as malformed XML if the stream
        // flagged it.
        if (m_xml.hasError())
            failXml();
        return false;
    }

    // The end of an element that holds only attributes. Nothing may be nested in it: the reader never
    // descends further than template, band and element, so no file can nest it deeper.
    void endEmptyElement()
    {
        // The name is taken before reading on, because later tokens change what name() returns.
        const QString name = m_xml.name().toString();
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::EndElement)
                return;
            if (token == QXmlStreamReader::StartElement)
                fail(QStringLiteral("<%1> 里不能有元素 <%2>").arg(name, m_xml.name().toString()));
            if (token == QXmlStreamReader::Characters && !m_xml.isWhitespace())
                fail(QStringLiteral("<%1> 不能有文字内容").arg(name));
        }
        if (m_xml.hasError())
            failXml();
    }

    [[noreturn]] void failXml()
    {
        throw TemplateError(m_file, int(m_xml.lineNumber()), QStringLiteral("不是格式正确的 XML：%1").arg(m_xml.errorString()));
    }
    // Uses the stream's current line, so errors point near the attribute being read.
    [[noreturn]] void fail(const QString &reason) const { throw TemplateError(m_file, int(m_xml.lineNumber()), reason); }

    QString attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // An absent attribute returns the fallback untouched; a present one must parse and be finite,
    // so "nan" and "inf" are rejected.
    double number(const char *name, double fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double v = attr(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("属性 %1 应是数字：%2").arg(QLatin1String(name), attr(name)));
        return v;
    }
    // The value is rounded before the range check, so the fallback is also checked: "2000.04"
    // becomes 2000 and passes, "2000.06" becomes 2000.1 and fails.
    double mm(const char *name, double fallback) const
    {
        const double v = tenth(number(name, fallback));
        if (v < 0 || v > 2000)
            fail(QStringLiteral("属性 %1 超出范围（0–2000 毫米）：%2").arg(QLatin1String(name), attr(name)));
        return v;
    }
    // Margins round to hundredths: "6.354" gives 6.35; accepted range 0–500 mm.
    double margin(const char *name, double fallback) const
    {
        const double v = std::round(number(name, fallback) * 100) / 100;
        if (v < 0 || v > 500)
            fail(QStringLiteral("属性 %1 超出范围（0–500 毫米）：%2").arg(QLatin1String(name), attr(name)));
        return v;
    }
    // Case-insensitive after trimming, e.g. " Yes " is true; any other word fails, and fail() does
    // not return.
    bool flag(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString v = attr(name).trimmed().toLower();
        if (v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes"))
            return true;
        if (v == QLatin1String("false") || v == QLatin1String("0") || v == QLatin1String("no"))
            return false;
        fail(QStringLiteral("属性 %1 应是 true 或 false：%2").arg(QLatin1String(name), attr(name)));
    }

    // A size preset sets the preset name and its dimensions; explicit width and height then
    // override them, e.g. size="A4" width="200" gives 200×297 with the preset kept. Without size
    // the preset name is cleared and the sizes fall back to the current values.
    void readPage(PageSetup &p)
    {
        if (has("size")) {
            p.preset = attr("size").trimmed();
            if (!pagePreset(p.preset, &p.widthMm, &p.heightMm))
                fail(QStringLiteral("不认识的纸张：%1（可用：全张、二等分、三等分、216x150、A4、A5，或给出 width 和 height）")
                         .arg(p.preset));
        } else {
            p.preset.clear();
        }
        p.widthMm = mm("width", p.widthMm);
        p.heightMm = mm("height", p.heightMm);
        // Both sides must be at least 20 mm after rounding.
        if (p.widthMm < 20 || p.heightMm < 20)
            fail(QStringLiteral("纸张太小：%1×%2 毫米").arg(mmText(p.widthMm), mmText(p.heightMm)));
        const QString o = attr("orientation").trimmed();
        // A missing orientation means portrait.
        if (o.isEmpty() || o == QLatin1String("portrait"))
            p.orientation = PageOrientation::Portrait;
        else if (o == QLatin1String("landscape"))
            p.orientation = PageOrientation::Landscape;
        else if (o == QLatin1String("auto"))
            p.orientation = PageOrientation::Auto;
        else
            fail(QStringLiteral("orientation 只能是 portrait、landscape 或 auto：%1").arg(o));
        // Margins keep hundredths: the office default is a quarter inch, 6.35 mm.
        p.leftMm = margin("left", p.leftMm);
        p.rightMm = margin("right", p.rightMm);
        p.topMm = margin("top", p.topMm);
        p.bottomMm = margin("bottom", p.bottomMm);
        // <page> may hold nothing; its end tag is consumed here.
        endEmptyElement();
    }

    void readBackground(PrintBackground &b)
    {
        // src is required; the placement defaults to 0 mm in each of x, y, w and h.
        b.file = attr("src").trimmed();
        if (b.file.isEmpty())
            fail(QStringLiteral("<background> 需要 src 属性"));
        b.x = mm("x", 0);
        b.y = mm("y", 0);
        b.w = mm("w", 0);
        b.h = mm("h", 0);
        // Opacity rounds to hundredths and falls back to the current value; it must end up between
        // 0.05 and 1.
        b.opacity = std::round(number("opacity", b.opacity) * 100) / 100;
        if (b.opacity < 0.05 || b.opacity > 1)
            fail(QStringLiteral("opacity 应在 0.05 与 1 之间：%1").arg(attr("opacity")));
        b.preview = flag("preview", false);
        endEmptyElement();
    }

    // Only attributes that are present change the font. Both "font" and "family" are accepted, and
    // "family" is read last, so it wins when both are given; size must be 3–200 and is not
    // rounded.
    void readFont(PrintFont &f) const
    {
        // An empty family names no font: the inherited one stays (the writer leaves it out, so reading
        // back what was written must give the same font).
        if (has("font") && !attr("font").trimmed().isEmpty())
            f.family = attr("font").trimmed();
        if (has("family") && !attr("family").trimmed().isEmpty())
            f.family = attr("family").trimmed();
        if (has("size")) {
            f.size = number("size", f.size);
            if (f.size < 3 || f.size > 200)
                fail(QStringLiteral("字号超出范围（3–200）：%1").arg(attr("size")));
        }
        f.bold = flag("bold", f.bold);
    }

    // The band's line is taken at its start tag. The type is matched case-sensitively, and a
    // missing type fails as an empty name.
    PrintBand readBand()
    {
        PrintBand b;
        b.source.line = int(m_xml.lineNumber());
        const QString type = attr("type");
        if (!bandKinds().contains(type))
            fail(QStringLiteral("不认识的带区 type=\"%1\"（可用：pageHeader、header、detail、child、footer、pageFooter）").arg(type));
        b.kind = bandKinds().value(type);
        b.heightMm = mm("height", b.heightMm);
        b.repeat = flag("repeat", false);
        b.fill = flag("fill", false);
        b.reserveMm = mm("reserve", b.reserveMm);
        // rows must be an integer from 0 to 1000; a nonzero value is allowed only on detail, while
        // rows="0" is accepted on any band.
        if (has("rows")) {
            bool ok = false;
            b.rowsPerPage = attr("rows").trimmed().toInt(&ok);
            if (!ok || b.rowsPerPage < 0 || b.rowsPerPage > 1000)
                fail(QStringLiteral("rows 应是 0 到 1000 的整数：%1").arg(attr("rows")));
            if (b.kind != BandKind::Detail && b.rowsPerPage > 0)
                fail(QStringLiteral("rows（每页行数）只用于 detail 带区"));
        }
        // Elements are read until </band>.
        while (nextElement())
            b.elements << readElement(b);
        return b;
    }

    PrintElement readElement(const PrintBand &band)
    {
        PrintElement e;
        // The element's kind comes from its tag name; an unknown tag fails.
        e.source.line = int(m_xml.lineNumber());
        const QString name = m_xml.name().toString();
        if (name == QLatin1String("text"))
            e.kind = ElementKind::Text;
        else if (name == QLatin1String("line"))
            e.kind = ElementKind::Line;
        else if (name == QLatin1String("box"))
            e.kind = ElementKind::Box;
        else if (name == QLatin1String("image"))
            e.kind = ElementKind::Image;
        else if (name == QLatin1String("columns"))
            e.kind = ElementKind::Columns;
        else if (name == QLatin1String("barcode"))
            e.kind = ElementKind::Barcode;
        else
            fail(QStringLiteral("不认识的元素 <%1>（可用：text、line、box、image、columns、barcode）").arg(name));
        e.x = mm("x", 0);
        e.y = mm("y", 0);
        // A line's w and h are rounded but not range-checked, so they may be negative or beyond
        // 2000 mm, unlike every other element's size.
        e.w = e.kind == ElementKind::Line ? tenth(number("w", 0)) : mm("w", 0);
        // A columns element without h takes the band's height, which is already read because a
        // band's attributes come before its children.
        e.h = e.kind == ElementKind::Line ? tenth(number("h", 0)) : mm("h", e.kind == ElementKind::Columns ? band.heightMm : 0);
        readFont(e.font);
        e.color = attr("color").trimmed();
        // A colour is empty or seven characters starting with '#', such as #1a2b3c.
        if (!e.color.isEmpty() && !(e.color.size() == 7 && e.color.startsWith(QLatin1Char('#'))))
            fail(QStringLiteral("颜色要写成 #rrggbb：%1").arg(e.color));
        // Horizontal alignment defaults to left and vertical alignment to middle.
        const QString align = attr("align").trimmed();
        if (align == QLatin1String("center"))
            e.align = HAlign::Center;
        else if (align == QLatin1String("right"))
            e.align = HAlign::Right;
        else if (align.isEmpty() || align == QLatin1String("left"))
            e.align = HAlign::Left;
        else
            fail(QStringLiteral("align 只能是 left、center 或 right：%1").arg(align));
        const QString valign = attr("valign").trimmed();
        if (valign == QLatin1String("top"))
            e.valign = VAlign::Top;
        else if (valign == QLatin1String("bottom"))
            e.valign = VAlign::Bottom;
        else if (valign.isEmpty() || valign == QLatin1String("middle"))
            e.valign = VAlign::Middle;
        else
            fail(QStringLiteral("valign 只能是 top、middle 或 bottom：%1").arg(valign));
        e.wrap = flag("wrap", false);
        e.print = flag("print", true);
        e.frame = readFrame(attr("frame"));
        // Both steps together round to hundredths: 0.254 gives tenth(2.54) = 2.5, then 0.25.
        e.lineWidth = tenth(number("lineWidth", e.lineWidth) * 10) / 10;
        if (e.kind == ElementKind::Columns) {
            const QString part = attr("part").trimmed();
            if (part == QLatin1String("title"))
                e.part = ColumnsPart::Title;
            else if (part == QLatin1String("footer"))
                e.part = ColumnsPart::Footer;
            else if (part.isEmpty() || part == QLatin1String("cell"))
                e.part = ColumnsPart::Cell;
            else
                fail(QStringLiteral("part 只能是 title、cell 或 footer：%1").arg(part));
            e.fields = attr("fields").trimmed();
            // Columns default to a full frame only when no frame attribute is present; frame="" or
            // frame="none" gives no frame.
            if (!has("frame"))
                e.frame = FrameAll;
        }
        // An image keeps its src in the text field.
        if (e.kind == ElementKind::Image)
            e.text = attr("src");
        if (e.kind == ElementKind::Barcode) {
            // Symbology is compared lower-cased; a missing type means auto.
            e.symbology = attr("type").trimmed().toLower();
            if (e.symbology.isEmpty())
                e.symbology = QStringLiteral("auto");
            static const QStringList known{QStringLiteral("auto"), QStringLiteral("ean13"), QStringLiteral("ean8"),
                                           QStringLiteral("code128"), QStringLiteral("qr")};
            if (!known.contains(e.symbology))
                fail(QStringLiteral("type 只能是 auto、ean13、ean8、code128 或 qr：%1").arg(e.symbology));
        }
        // The line is taken before the text is read, because reading moves the stream to the end
        // tag; expression errors then name the element's start line.
        const int line = int(m_xml.lineNumber());
        // Reads up to the end tag; a nested element is a stream error and is reported as malformed
        // XML.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            failXml();
        // Text and barcode content is kept verbatim, untrimmed; other kinds may hold only
        // whitespace.
        if (e.kind == ElementKind::Text || e.kind == ElementKind::Barcode) {
            e.text = content;
            checkText(e.text, line);
            // A barcode whose content is only whitespace is rejected.
            if (e.kind == ElementKind::Barcode && e.text.trimmed().isEmpty())
                fail(QStringLiteral("<barcode> 需要条码内容，如 [条码]"));
        } else if (!content.trimmed().isEmpty()) {
            fail(QStringLiteral("<%1> 不能有文字内容").arg(name));
        }
        // src is checked only after the content, so an image reports a stray text before a missing
        // src.
        if (e.kind == ElementKind::Image && e.text.trimmed().isEmpty())
            fail(QStringLiteral("<image> 需要 src 属性"));
        return e;
    }

    // Comma-separated words are ORed together, e.g. "left, top" gives FrameLeft|FrameTop; "none"
    // adds nothing and an empty text gives FrameNone.
    int readFrame(const QString &text) const
    {
        int frame = FrameNone;
        for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString p = part.trimmed();
            if (p == QLatin1String("all"))
                frame |= FrameAll;
            else if (p == QLatin1String("left"))
                frame |= FrameLeft;
            else if (p == QLatin1String("top"))
                frame |= FrameTop;
            else if (p == QLatin1String("right"))
                frame |= FrameRight;
            else if (p == QLatin1String("bottom"))
                frame |= FrameBottom;
            else if (p != QLatin1String("none"))
                fail(QStringLiteral("frame 只能由 all、left、top、right、bottom 组成：%1").arg(text));
        }
        return frame;
    }

    // Compiles the text's expressions once so that a misspelt function or a broken expression is
    // reported when the template is read.
    void checkText(const QString &text, int line) const
    {
        try {
            // The compiled result is discarded; only an ExpressionError matters, and it is
            // rethrown with the element's line.
            compileText(text);
        } catch (const ExpressionError &e) {
            throw TemplateError(m_file, line, e.message());
        }
    }

    QXmlStreamReader m_xml;
    QString m_file;
};

QString alignName(HAlign a)
{
    switch (a) {
    case HAlign::Left: return QStringLiteral("left");
    case HAlign::Center: return QStringLiteral("center");
    case HAlign::Right: return QStringLiteral("right");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// Only the exact full set is written as "all"; other sets are listed in a fixed order, e.g.
// Top|Left gives "left,top", words that readFrame accepts.
QString frameName(int frame)
{
    if (frame == FrameAll)
        return QStringLiteral("all");
    if (frame == FrameNone)
        return QStringLiteral("none");
    QStringList parts;
    if (frame & FrameLeft)
        parts << QStringLiteral("left");
    if (frame & FrameTop)
        parts << QStringLiteral("top");
    if (frame & FrameRight)
        parts << QStringLiteral("right");
    if (frame & FrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(','));
}

// An empty family, a size of 0 or less and bold=false are left out; reading them back keeps the
// inherited values.
void writeFont(QXmlStreamWriter &w, const PrintFont &f)
{
    if (!f.family.isEmpty())
        w.writeAttribute(QStringLiteral("family"), f.family);
    if (f.size > 0)
        w.writeAttribute(QStringLiteral("size"), QString::number(f.size, 'g', 10));
    if (f.bold)
        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
}

} // namespace

// Names in table order.
QStringList pagePresetNames()
{
    QStringList names;
    for (const Preset &p : Presets)
        names << QString::fromUtf8(p.name);
    return names;
}

// Case-insensitive, so "a4" finds A4; on a miss the outputs are left untouched.
bool pagePreset(const QString &name, double *widthMm, double *heightMm)
{
    for (const Preset &p : Presets) {
        if (name.compare(QString::fromUtf8(p.name), Qt::CaseInsensitive) == 0) {
            *widthMm = p.width;
            *heightMm = p.height;
            return true;
        }
    }
    return false;
}

// Returns the first band of that kind, pointing into bands, so it stays valid only while bands is
// not changed.
const PrintBand *PrintTemplate::band(BandKind kind) const
{
    for (const PrintBand &b : bands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

// Reverse lookup in bandKinds(); an unknown kind gives an empty string.
QString bandKindName(BandKind kind)
{
    for (auto it = bandKinds().cbegin(); it != bandKinds().cend(); ++it) {
        if (it.value() == kind)
            return it.key();
    }
    return {};
}

PrintTemplate parseTemplate(const QByteArray &xml, const QString &fileName)
{
    // Throws TemplateError on the first problem in the file.
    return Reader(xml, fileName).read();
}

QByteArray writeTemplate(const PrintTemplate &t)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("template"));
    if (!t.title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), t.title);

    // Width and height are written even with a preset; on reading, the preset sets them and these
    // attributes restore the same values.
    w.writeEmptyElement(QStringLiteral("page"));
    if (!t.page.preset.isEmpty())
        w.writeAttribute(QStringLiteral("size"), t.page.preset);
    w.writeAttribute(QStringLiteral("width"), mmText(t.page.widthMm));
    w.writeAttribute(QStringLiteral("height"), mmText(t.page.heightMm));
    w.writeAttribute(QStringLiteral("orientation"), t.page.orientation == PageOrientation::Landscape ? QStringLiteral("landscape")
                                                    : t.page.orientation == PageOrientation::Auto    ? QStringLiteral("auto")
                                                                                                     : QStringLiteral("portrait"));
    // Margins are written at full precision, and the reader rounds them back to hundredths.
    w.writeAttribute(QStringLiteral("left"), QString::number(t.page.leftMm, 'g', 10));
    w.writeAttribute(QStringLiteral("right"), QString::number(t.page.rightMm, 'g', 10));
    w.writeAttribute(QStringLiteral("top"), QString::number(t.page.topMm, 'g', 10));
    w.writeAttribute(QStringLiteral("bottom"), QString::number(t.page.bottomMm, 'g', 10));

    // <font> is always written, possibly without attributes.
    w.writeEmptyElement(QStringLiteral("font"));
    writeFont(w, t.font);

    // The background is written only when a picture file is set.
    if (!t.background.file.isEmpty()) {
        const PrintBackground &b = t.background;
        w.writeEmptyElement(QStringLiteral("background"));
        w.writeAttribute(QStringLiteral("src"), b.file);
        w.writeAttribute(QStringLiteral("x"), mmText(b.x));
        w.writeAttribute(QStringLiteral("y"), mmText(b.y));
        w.writeAttribute(QStringLiteral("w"), mmText(b.w));
        w.writeAttribute(QStringLiteral("h"), mmText(b.h));
        w.writeAttribute(QStringLiteral("opacity"), QString::number(b.opacity, 'g', 10));
        if (b.preview)
            w.writeAttribute(QStringLiteral("preview"), QStringLiteral("true"));
    }

    for (const PrintBand &b : t.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("type"), bandKindName(b.kind));
        w.writeAttribute(QStringLiteral("height"), mmText(b.heightMm));
        if (b.repeat)
            w.writeAttribute(QStringLiteral("repeat"), QStringLiteral("true"));
        // reserve is written only together with fill.
        if (b.fill) {
            w.writeAttribute(QStringLiteral("fill"), QStringLiteral("true"));
            w.writeAttribute(QStringLiteral("reserve"), mmText(b.reserveMm));
        }
        // rows is written only when positive, matching the reader's default of 0 for an absent
        // value.
        if (b.rowsPerPage > 0)
            w.writeAttribute(QStringLiteral("rows"), QString::number(b.rowsPerPage));
        for (const PrintElement &e : b.elements) {
            // Indexed by the numeric kind, so this order must follow ElementKind.
            static const char *const names[] = {"text", "line", "box", "image", "columns", "barcode"};
            const QString name = QString::fromLatin1(names[int(e.kind)]);
            // Only text and barcode carry content and need an open element; the other kinds are
            // written empty.
            if (e.kind == ElementKind::Text || e.kind == ElementKind::Barcode)
                w.writeStartElement(name);
            else
                w.writeEmptyElement(name);
            // The part of a columns element is always written, even "cell", its default.
            if (e.kind == ElementKind::Columns) {
                w.writeAttribute(QStringLiteral("part"), e.part == ColumnsPart::Title    ? QStringLiteral("title")
                                                         : e.part == ColumnsPart::Footer ? QStringLiteral("footer")
                                                                                         : QStringLiteral("cell"));
                if (!e.fields.isEmpty())
                    w.writeAttribute(QStringLiteral("fields"), e.fields);
            }
            w.writeAttribute(QStringLiteral("x"), mmText(e.x));
            w.writeAttribute(QStringLiteral("y"), mmText(e.y));
            w.writeAttribute(QStringLiteral("w"), mmText(e.w));
            w.writeAttribute(QStringLiteral("h"), mmText(e.h));
            if (e.kind == ElementKind::Image)
                w.writeAttribute(QStringLiteral("src"), e.text);
            if (e.kind == ElementKind::Barcode)
                w.writeAttribute(QStringLiteral("type"), e.symbology);
            writeFont(w, e.font);
            if (!e.color.isEmpty())
                w.writeAttribute(QStringLiteral("color"), e.color);
            // Alignment, wrap and frame are saved only for text and columns; other kinds lose any
            // values set there.
            if (e.kind == ElementKind::Text || e.kind == ElementKind::Columns) {
                if (e.align != HAlign::Left)
                    w.writeAttribute(QStringLiteral("align"), alignName(e.align));
                if (e.valign != VAlign::Middle)
                    w.writeAttribute(QStringLiteral("valign"), e.valign == VAlign::Top ? QStringLiteral("top") : QStringLiteral("bottom"));
                if (e.wrap)
                    w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
                // A columns frame is always written, so "none" survives a round trip instead of
                // reverting to the full frame the reader would default to.
                if (e.frame != FrameNone || e.kind == ElementKind::Columns)
                    w.writeAttribute(QStringLiteral("frame"), frameName(e.frame));
            }
            if (!e.print)
                w.writeAttribute(QStringLiteral("print"), QStringLiteral("false"));
            // A line width of exactly 0.2 is left out.
            if (e.lineWidth != 0.2)
                w.writeAttribute(QStringLiteral("lineWidth"), QString::number(e.lineWidth, 'g', 10));
            if (e.kind == ElementKind::Text || e.kind == ElementKind::Barcode) {
                // Content goes in as characters, then the element opened above is closed.
                w.writeCharacters(e.text);
                w.writeEndElement();
            }
        }
        // Closes the band after all its elements.
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace velmora::reports
