/*
 * Edits a print template the way a designer needs: each element is addressed by a band and index
 * reference, and can be moved, resized, aligned, made the same size, spread evenly, inserted,
 * deleted, copied as template XML and pasted back. Geometry is in millimetres, rounded to tenths,
 * and x and y are kept at zero or above; a line alone may have a negative w or h, which means it
 * runs left or up. Most edits copy the template first and return whether it differs afterwards, so
 * the caller can tell a real change from a no-op. designFields builds the fields a data set offers
 * to the designer, and TemplateHistory keeps a list of template states, a current position and the
 * position of the saved state for undo and redo.
 */
#include "reports/print_design.h"

#include <algorithm>
#include <cmath>

namespace velmora::reports {

namespace {

// Rounds to the nearest 0.1 mm, e.g. 12.34 becomes 123.4, which rounds to 123 and so gives 12.3.
double tenth(double mm)
{
    return std::round(mm * 10) / 10;
}

// The smallest width or height a handle can leave on an element that is not a line.
constexpr double MinSize = 0.5;

bool isLine(const PrintElement &e)
{
    return e.kind == ElementKind::Line;
}

// The rectangle an element covers (a line may run up or left: its w or h is then negative).
QRectF bounds(const PrintElement &e)
{
    return QRectF(e.x, e.y, e.w, e.h).normalized();
}

// Moves an element so its covered rectangle starts at left/top.
void placeAt(PrintElement &e, double left, double top)
{
    // x may be the right end of a line that runs left, so the shift is measured from the covered
    // rectangle. For example, x=10 with w=-4 covers 6..10; placing it at left 8 gives x = 10 + 8 -
    // 6 = 12, so it covers 8..12.
    const QRectF b = bounds(e);
    e.x = tenth(std::max(0.0, e.x + left - b.left()));
    e.y = tenth(std::max(0.0, e.y + top - b.top()));
}

// Skips references out of range and duplicates, so an element listed twice is moved once. The
// pointers stay valid only while no band's element list is changed.
QList<PrintElement *> resolve(PrintTemplate &tpl, const Selection &sel)
{
    QList<PrintElement *> out;
    for (const ElementRef &r : sel) {
        if (PrintElement *e = elementAt(tpl, r); e && !out.contains(e))
            out << e;
    }
    return out;
}

} // namespace

// For example, 6.4 mm on a 2.5 mm grid gives 2.56 steps, which rounds to 3 and so to 7.5. A grid
// of zero or less only rounds to tenths.
double snapTo(double mm, double grid)
{
    if (grid <= 0)
        return tenth(mm);
    return tenth(std::round(mm / grid) * grid);
}

// Null for a band or index out of range.
const PrintElement *elementAt(const PrintTemplate &tpl, ElementRef ref)
{
    if (ref.band < 0 || ref.band >= tpl.bands.size())
        return nullptr;
    const PrintBand &b = tpl.bands.at(ref.band);
    return ref.index >= 0 && ref.index < b.elements.size() ? &b.elements.at(ref.index) : nullptr;
}

// The writable variant; its pointer writes into tpl's own bands.
PrintElement *elementAt(PrintTemplate &tpl, ElementRef ref)
{
    if (ref.band < 0 || ref.band >= tpl.bands.size())
        return nullptr;
    PrintBand &b = tpl.bands[ref.band];
    return ref.index >= 0 && ref.index < b.elements.size() ? &b.elements[ref.index] : nullptr;
}

// Lists references band by band, with each band's elements in order.
Selection allElements(const PrintTemplate &tpl)
{
    Selection all;
    for (int b = 0; b < tpl.bands.size(); ++b) {
        for (int i = 0; i < tpl.bands.at(b).elements.size(); ++i)
            all << ElementRef{b, i};
    }
    return all;
}

// Returns false when clamping at zero leaves everything in place, e.g. moving left an element
// already at x=0.
bool moveElements(PrintTemplate &tpl, const Selection &sel, double dx, double dy)
{
    const PrintTemplate before = tpl;
    for (PrintElement *e : resolve(tpl, sel)) {
        const QRectF b = bounds(*e);
        placeAt(*e, b.left() + dx, b.top() + dy);
    }
    return !(tpl == before);
}

bool resizeElement(PrintTemplate &tpl, ElementRef ref, Handle handle, double dx, double dy)
{
    PrintElement *e = elementAt(tpl, ref);
    if (!e)
        return false;
    const PrintElement before = *e;
    // A corner handle sets two of these flags, e.g. TopLeft sets left and top.
    const bool left = handle == Handle::Left || handle == Handle::TopLeft || handle == Handle::BottomLeft;
    const bool right = handle == Handle::Right || handle == Handle::TopRight || handle == Handle::BottomRight;
    const bool top = handle == Handle::Top || handle == Handle::TopLeft || handle == Handle::TopRight;
    const bool bottom = handle == Handle::Bottom || handle == Handle::BottomLeft || handle == Handle::BottomRight;
    // No minimum size applies to a line, so w or h may pass zero and turn the line around. For
    // example, x=10 with w=5 ends at 15; the left handle with dx=-3 gives x=7 and w=8, and the end
    // stays at 15.
    if (isLine(*e)) {
        // A line's start point follows the left/top handles, its end point the right/bottom ones.
        if (left || top) {
            const double endX = e->x + e->w, endY = e->y + e->h;
            if (left)
                e->x = tenth(std::max(0.0, e->x + dx));
            if (top)
                e->y = tenth(std::max(0.0, e->y + dy));
            e->w = tenth(endX - e->x);
            e->h = tenth(endY - e->y);
        }
        if (right)
            e->w = tenth(e->w + dx);
        if (bottom)
            e->h = tenth(e->h + dy);
        return !(*e == before);
    }
    // The right edge stays put while x is clamped to [0, right - MinSize]. For example, x=10 with
    // w=5 and dx=8 clamps x to 14.5 and leaves w=0.5.
    if (left) {
        const double r = e->x + e->w;
        e->x = tenth(std::clamp(e->x + dx, 0.0, r - MinSize));
        e->w = tenth(r - e->x);
    }
    if (right)
        e->w = tenth(std::max(MinSize, e->w + dx));
    if (top) {
        const double b = e->y + e->h;
        e->y = tenth(std::clamp(e->y + dy, 0.0, b - MinSize));
        e->h = tenth(b - e->y);
    }
    if (bottom)
        e->h = tenth(std::max(MinSize, e->h + dy));
    return !(*e == before);
}

// A line keeps the sign of the given width and height; any other element gets a width and height
// of at least 0, not MinSize.
bool setGeometry(PrintTemplate &tpl, ElementRef ref, const QRectF &mm)
{
    PrintElement *e = elementAt(tpl, ref);
    if (!e)
        return false;
    const PrintElement before = *e;
    e->x = tenth(std::max(0.0, mm.x()));
    e->y = tenth(std::max(0.0, mm.y()));
    e->w = isLine(*e) ? tenth(mm.width()) : tenth(std::max(0.0, mm.width()));
    e->h = isLine(*e) ? tenth(mm.height()) : tenth(std::max(0.0, mm.height()));
    return !(*e == before);
}

// The first resolved element is the anchor and is left unchanged; the others keep their size and
// are placed against its edge or centre.
bool alignElements(PrintTemplate &tpl, const Selection &sel, AlignEdge edge)
{
    // Copied before the elements are looked up: the lookup detaches tpl from this copy, so the
    // pointers write into tpl alone.
    const PrintTemplate before = tpl;
    const QList<PrintElement *> elements = resolve(tpl, sel);
    if (elements.size() < 2)
        return false;
    const QRectF anchor = bounds(*elements.first());
    for (PrintElement *e : elements.mid(1)) {
        const QRectF b = bounds(*e);
        double left = b.left(), top = b.top();
        switch (edge) {
        case AlignEdge::Left: left = anchor.left(); break;
        case AlignEdge::Right: left = anchor.right() - b.width(); break;
        case AlignEdge::HCenter: left = anchor.center().x() - b.width() / 2; break;
        case AlignEdge::Top: top = anchor.top(); break;
        case AlignEdge::Bottom: top = anchor.bottom() - b.height(); break;
        case AlignEdge::VCenter: top = anchor.center().y() - b.height() / 2; break;
        }
        placeAt(*e, left, top);
    }
    return !(tpl == before);
}

// Values are copied without rounding or clamping. When a line takes the size of a non-line anchor,
// it gets the anchor's magnitude with its own sign, so a line running up or left keeps its
// direction; a zero w or h counts as positive.
bool sameSize(PrintTemplate &tpl, const Selection &sel, SizeSide side)
{
    // Copied before the elements are looked up: the lookup detaches tpl from this copy, so the
    // pointers write into tpl alone.
    const PrintTemplate before = tpl;
    const QList<PrintElement *> elements = resolve(tpl, sel);
    if (elements.size() < 2)
        return false;
    const PrintElement &anchor = *elements.first();
    for (PrintElement *e : elements.mid(1)) {
        if (side == SizeSide::Width)
            e->w = isLine(*e) && !isLine(anchor) ? std::copysign(std::abs(anchor.w), e->w == 0 ? 1.0 : e->w) : anchor.w;
        else
            e->h = isLine(*e) && !isLine(anchor) ? std::copysign(std::abs(anchor.h), e->h == 0 ? 1.0 : e->h) : anchor.h;
    }
    return !(tpl == before);
}

// The outermost two elements stay where they are and the gap between neighbours is made equal. For
// example, boxes at left 0 (w 10), 12 (w 4) and 40 (w 10) span 0..50 and use 24, which gives a gap
// of 13, so the middle box moves to 23. Overlapping elements give a negative gap.
bool distribute(PrintTemplate &tpl, const Selection &sel, Axis axis)
{
    // Copied before the elements are looked up: the lookup detaches tpl from this copy, so the
    // pointers write into tpl alone.
    const PrintTemplate before = tpl;
    QList<PrintElement *> elements = resolve(tpl, sel);
    if (elements.size() < 3)
        return false;
    const bool h = axis == Axis::Horizontal;
    auto start = [h](const PrintElement *e) { return h ? bounds(*e).left() : bounds(*e).top(); };
    auto extent = [h](const PrintElement *e) { return h ? bounds(*e).width() : bounds(*e).height(); };
    // A stable sort keeps the selection order for equal starts.
    std::stable_sort(elements.begin(), elements.end(), [&](const PrintElement *a, const PrintElement *b) { return start(a) < start(b); });
    const double from = start(elements.first());
    const double to = start(elements.last()) + extent(elements.last());
    double used = 0;
    for (const PrintElement *e : elements)
        used += extent(e);
    const double gap = (to - from - used) / (elements.size() - 1);
    double at = from;
    for (PrintElement *e : elements) {
        if (e != elements.first() && e != elements.last()) {
            const QRectF b = bounds(*e);
            placeAt(*e, h ? at : b.left(), h ? b.top() : at);
        }
        at += extent(e) + gap;
    }
    return !(tpl == before);
}

// A band is at least 1 mm high; the function returns false when the rounded height is already set.
bool resizeBand(PrintTemplate &tpl, int band, double heightMm)
{
    if (band < 0 || band >= tpl.bands.size())
        return false;
    const double h = tenth(std::max(1.0, heightMm));
    if (tpl.bands.at(band).heightMm == h)
        return false;
    tpl.bands[band].heightMm = h;
    return true;
}

// For a bad band it returns a default-constructed ElementRef and adds nothing. y is kept inside
// the band, at most 1 mm above its bottom; w and h keep their sign, so lines survive. The source
// line is cleared on the inserted copy.
ElementRef insertElement(PrintTemplate &tpl, int band, const PrintElement &element)
{
    if (band < 0 || band >= tpl.bands.size())
        return {};
    PrintElement e = element;
    e.x = tenth(std::max(0.0, e.x));
    e.y = tenth(std::clamp(e.y, 0.0, std::max(0.0, tpl.bands.at(band).heightMm - 1)));
    e.w = tenth(e.w);
    e.h = tenth(e.h);
    e.source = SourceLine{};
    tpl.bands[band].elements << e;
    return ElementRef{band, int(tpl.bands.at(band).elements.size()) - 1};
}

// The remembered last reference skips a repeated reference, which after the removal would point at
// the element that slid into that index.
bool deleteElements(PrintTemplate &tpl, const Selection &sel)
{
    Selection sorted = sel;
    // From the back, so the indexes of the ones still to go stay right.
    std::sort(sorted.begin(), sorted.end(),
              [](ElementRef a, ElementRef b) { return a.band != b.band ? a.band > b.band : a.index > b.index; });
    bool removed = false;
    ElementRef last;
    for (const ElementRef &r : sorted) {
        if (r == last || !elementAt(tpl, r))
            continue;
        tpl.bands[r.band].elements.removeAt(r.index);
        removed = true;
        last = r;
    }
    return removed;
}

// Copies go into one Detail band whose height is the lowest bottom of the copies and at least 1
// mm. The result is empty bytes when no reference is valid; otherwise it is the XML that
// pasteElements parses.
QByteArray copyElements(const PrintTemplate &tpl, const Selection &sel)
{
    PrintTemplate clip;
    clip.title = QStringLiteral("复制的元素");
    PrintBand band;
    band.kind = BandKind::Detail;
    double bottom = 1;
    for (const ElementRef &r : sel) {
        if (const PrintElement *e = elementAt(tpl, r)) {
            band.elements << *e;
            bottom = std::max(bottom, bounds(*e).bottom());
        }
    }
    if (band.elements.isEmpty())
        return {};
    band.heightMm = tenth(bottom);
    clip.bands << band;
    return writeTemplate(clip);
}

// Each pasted element is shifted 2 mm right and down so it does not hide the copy. Elements from
// all clipboard bands go into the one target band, where insertElement clamps their y.
Selection pasteElements(PrintTemplate &tpl, int band, const QByteArray &xml)
{
    if (band < 0 || band >= tpl.bands.size())
        return {};
    const PrintTemplate clip = parseTemplate(xml, QStringLiteral("剪贴板"));
    Selection pasted;
    for (const PrintBand &b : clip.bands) {
        for (PrintElement e : b.elements) {
            e.x += 2;
            e.y += 2;
            pasted << insertElement(tpl, band, e);
        }
    }
    return pasted;
}

// Figure columns show two decimals, e.g. DBP1."金额" becomes [format(DBP1."金额", '0.00')]; without a
// data set the prefix is dropped. The order is column fields, then constants, then a words amount
// and a sum for each figure column, then report info and page fields.
QList<DesignField> designFields(const PrintData &data)
{
    QList<DesignField> fields;
    const QString prefix = data.dataSet.isEmpty() ? QString() : data.dataSet + QLatin1Char('.');
    const QString data_ = QStringLiteral("数据 %1").arg(data.dataSet);
    auto ref = [&](const QString &name) -> QString { return prefix + QLatin1Char('"') + name + QLatin1Char('"'); };
    for (int c = 0; c < data.rows.columnCount(); ++c) {
        const ReportColumn &col = data.rows.column(c);
        if (col.isFigure())
            fields << DesignField{data_, col.title, QStringLiteral("[format(%1, '0.00')]").arg(ref(col.title))};
        else
            fields << DesignField{data_, col.title, QLatin1Char('[') + ref(col.title) + QLatin1Char(']')};
    }
    for (auto it = data.constants.cbegin(); it != data.constants.cend(); ++it)
        fields << DesignField{data_, it.key(), QLatin1Char('[') + it.key() + QLatin1Char(']')};
    for (int c = 0; c < data.rows.columnCount(); ++c) {
        const ReportColumn &col = data.rows.column(c);
        if (!col.isFigure())
            continue;
        fields << DesignField{QStringLiteral("大写金额"), col.title + QStringLiteral("（大写）"),
                              QStringLiteral("[num_str(%1)]").arg(ref(col.title))};
        fields << DesignField{QStringLiteral("合计"), col.title + QStringLiteral("（合计）"),
                              QStringLiteral("[format(sum(%1), '0.00')]").arg(ref(col.title))};
    }
    fields << DesignField{QStringLiteral("报表信息"), QStringLiteral("标题"), QStringLiteral("[Title]")}
           << DesignField{QStringLiteral("报表信息"), QStringLiteral("查询条件 ReportInfo"), QStringLiteral("[ReportInfo]")}
           << DesignField{QStringLiteral("报表信息"), QStringLiteral("打印日期"), QStringLiteral("打印日期：[format(Today, 'yyyy-MM-dd')]")}
           << DesignField{QStringLiteral("页码"), QStringLiteral("第 n 页 共 m 页"), QStringLiteral("第 [Page] 页 共 [Pages] 页")}
           << DesignField{QStringLiteral("页码"), QStringLiteral("行号"), QStringLiteral("[Line]")}
           << DesignField{QStringLiteral("页码"), QStringLiteral("行数"), QStringLiteral("[Count]")};
    return fields;
}

// The loaded template is the only state, and it counts as saved.
void TemplateHistory::reset(const PrintTemplate &tpl)
{
    m_states = {State{tpl, QString()}};
    m_at = 0;
    m_clean = 0;
}

// An unchanged template adds no step. For example, with states 0..3, the current position at 1 and
// the saved position at 3, the states are cut back to 0..1 and the saved position becomes -1 so it
// never matches again; the new state then becomes position 2.
bool TemplateHistory::commit(const PrintTemplate &tpl, const QString &label)
{
    if (tpl == current())
        return false;
    m_states.resize(m_at + 1); // a change after undo drops what could have been redone
    if (m_clean > m_at)
        m_clean = -1;
    m_states << State{tpl, label};
    ++m_at;
    return true;
}

// Undo and redo only move the position; the states stay for the other direction.
bool TemplateHistory::undo()
{
    if (!canUndo())
        return false;
    --m_at;
    return true;
}

bool TemplateHistory::redo()
{
    if (!canRedo())
        return false;
    ++m_at;
    return true;
}

} // namespace velmora::reports
