/*
 * A design surface for print templates and the list of fields that feed it. The canvas shows a
 * working copy of the template (m_work) and keeps a snapshot taken when each gesture begins
 * (m_start). Mouse, key and drop handlers change m_work through the reports editing functions, and
 * each finished gesture goes to commit, which emits changed() with the result and resets m_work
 * until the window calls setTemplate. Every hit test and paint converts millimetres through
 * toPixels/toSheet and reads the band tops that layoutBands computes. The field tree hands an
 * element text to the canvas either as plain-text drag data or through insertRequested.
 */
#include "reports/print_design_canvas_widget.h"

#include "reports/print_painter.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace velmora {

using namespace reports;

namespace {

// The sheet's corner sits RulerPx + PadPx = 36 px from the widget's corner. toPixels, toSheet,
// sizeHint and paintRulers all use this same sum, so they have to change together.
constexpr int RulerPx = 22;
constexpr int PadPx = 14;
constexpr double HandlePx = 7;
const char FieldMime[] = "text/plain";

// Label for a band's strip; a kind outside the switch gets an empty caption.
QString bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::PageHeader: return QStringLiteral("页眉");
    case BandKind::Header: return QStringLiteral("表头");
    case BandKind::Detail: return QStringLiteral("明细");
    case BandKind::Child: return QStringLiteral("子带区");
    case BandKind::Footer: return QStringLiteral("表尾");
    case BandKind::PageFooter: return QStringLiteral("页脚");
    }
    return {};
}

// Page header and footer share one tint, and header and footer share another, so the strip colour
// shows how often a band repeats.
QColor bandTint(BandKind kind)
{
    switch (kind) {
    case BandKind::PageHeader:
    case BandKind::PageFooter: return QColor(240, 246, 255);
    case BandKind::Header:
    case BandKind::Footer: return QColor(255, 250, 236);
    case BandKind::Detail: return QColor(238, 250, 240);
    case BandKind::Child: return QColor(248, 242, 252);
    }
    return Qt::white;
}

// The order bands print in on a first page.
int bandRank(BandKind kind)
{
    // layoutBands sorts with these ranks using a stable sort, so bands of the same kind keep their
    // template order; an unlisted kind ranks last with 6.
    switch (kind) {
    case BandKind::PageHeader: return 0;
    case BandKind::Header: return 1;
    case BandKind::Detail: return 2;
    case BandKind::Child: return 3;
    case BandKind::Footer: return 4;
    case BandKind::PageFooter: return 5;
    }
    return 6;
}

// Eight points, clockwise from the top-left. Index i must match HandleOrder[i], because
// handleAtPixel maps a hit point to a handle by that index.
QList<QPointF> handlePoints(const QRectF &r)
{
    return {r.topLeft(),     {r.center().x(), r.top()},    r.topRight(),   {r.right(), r.center().y()},
            r.bottomRight(), {r.center().x(), r.bottom()}, r.bottomLeft(), {r.left(), r.center().y()}};
}

const Handle HandleOrder[] = {Handle::TopLeft,     Handle::Top,    Handle::TopRight,   Handle::Right,
                              Handle::BottomRight, Handle::Bottom, Handle::BottomLeft, Handle::Left};

} // namespace

// StrongFocus lets arrow keys and Tab reach the canvas. Mouse tracking makes mouseMoveEvent run
// with no button held, so the cursor can change over handles and band edges.
TDesignCanvas::TDesignCanvas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("canvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(150, 150, 150));
    setPalette(pal);
}

// Ends any gesture in progress and keeps only the selected refs that still resolve in the new
// template.
void TDesignCanvas::setTemplate(const PrintTemplate &tpl)
{
    m_work = tpl;
    m_mode = Mode::None;
    Selection kept;
    for (const ElementRef &r : m_selection) {
        if (elementAt(m_work, r))
            kept << r;
    }
    // selectionChanged is emitted only when a ref was dropped, so a plain commit round trip does
    // not signal it.
    const bool selectionLost = kept.size() != m_selection.size();
    m_selection = kept;
    // An out-of-range current band falls back to the first band, or to -1 when there are no bands.
    // The next check also picks band 0 again when the canvas had none before.
    if (m_band >= m_work.bands.size())
        m_band = m_work.bands.isEmpty() ? -1 : 0;
    if (m_band < 0 && !m_work.bands.isEmpty())
        m_band = 0;
    // layoutBands must run before sizeHint, because sizeHint reads m_bandTops to find the lowest
    // band.
    layoutBands();
    updateGeometry();
    resize(sizeHint());
    update();
    if (selectionLost)
        emitSelection();
}

void TDesignCanvas::setBackground(const PageBackground &background)
{
    m_background = background;
    update();
}

// Drops refs that do not resolve and duplicates, keeping the first occurrence so the anchor stays
// first. The anchor's band becomes current. selectionChanged is emitted even when nothing changed.
void TDesignCanvas::setSelection(const Selection &selection)
{
    m_selection.clear();
    for (const ElementRef &r : selection) {
        if (elementAt(m_work, r) && !m_selection.contains(r))
            m_selection << r;
    }
    if (!m_selection.isEmpty())
        m_band = m_selection.first().band;
    update();
    emitSelection();
}

// Ignores invalid bands and the band already current, so no signal is sent for a repeat.
void TDesignCanvas::setCurrentBand(int band)
{
    if (band >= 0 && band < m_work.bands.size() && band != m_band) {
        m_band = band;
        update();
        emitSelection();
    }
}

void TDesignCanvas::setGrid(double mm)
{
    m_grid = mm;
    update();
}

void TDesignCanvas::setZoom(double zoom)
{
    // Zoom is kept between 25% and 800%. The widget is resized so a scroll area around it follows.
    m_zoom = std::clamp(zoom, 0.25, 8.0);
    updateGeometry();
    resize(sizeHint());
    update();
}

double TDesignCanvas::pixelsPerMm() const
{
    // Pixels per millimetre at the current zoom. For example, at 96 logical dpi and zoom 1 this is
    // 96 / 25.4 ≈ 3.78.
    return m_zoom * logicalDpiX() / 25.4;
}

QPointF TDesignCanvas::toPixels(double x, double y) const
{
    const double s = pixelsPerMm();
    return {RulerPx + PadPx + x * s, RulerPx + PadPx + y * s};
}

// Inverse of toPixels. The result can be negative, or past the sheet, when the point lies on the
// rulers or in the padding.
QPointF TDesignCanvas::toSheet(const QPointF &p) const
{
    const double s = pixelsPerMm();
    return {(p.x() - RulerPx - PadPx) / s, (p.y() - RulerPx - PadPx) / s};
}

QSizeF TDesignCanvas::sheetSize() const
{
    const PageSetup &p = m_work.page;
    // Page sizes are stored portrait, so landscape swaps width and height.
    return p.orientation == PageOrientation::Landscape ? QSizeF(p.heightMm, p.widthMm) : QSizeF(p.widthMm, p.heightMm);
}

QSize TDesignCanvas::sizeHint() const
{
    const QSizeF sheet = sheetSize();
    double bottom = sheet.height();
    // The canvas grows below the sheet when the bands run past it. The loop is also bounded by
    // m_bandTops, which may still be shorter than the band list.
    for (int b = 0; b < m_work.bands.size() && b < m_bandTops.size(); ++b)
        bottom = std::max(bottom, m_bandTops.at(b) + m_work.bands.at(b).heightMm);
    const QPointF corner = toPixels(sheet.width(), bottom);
    // PadPx is added again so the sheet has padding on the right and bottom as well.
    return QSize(int(corner.x()) + PadPx, int(corner.y()) + PadPx);
}

// The bands as a first page has them: from the top margin in print order, the page footer at the
// bottom (or right after the others when they run past it).
void TDesignCanvas::layoutBands()
{
    m_bandTops = QList<double>(m_work.bands.size(), 0);
    QList<int> order;
    for (int i = 0; i < m_work.bands.size(); ++i)
        order << i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return bandRank(m_work.bands.at(a).kind) < bandRank(m_work.bands.at(b).kind); });
    // First pass: every band except page footers, stacked from the top margin in rank order.
    double y = m_work.page.topMm;
    for (int i : order) {
        const PrintBand &band = m_work.bands.at(i);
        if (band.kind == BandKind::PageFooter)
            continue;
        m_bandTops[i] = y;
        y += band.heightMm;
    }
    // Second pass: page footers sit on the bottom margin, or right after the bands above when
    // those already reach past it. For example, on a 297 mm sheet with a 10 mm bottom margin, an 8
    // mm footer starts at 279 mm. A second page footer stacks under the first.
    for (int i : order) {
        const PrintBand &band = m_work.bands.at(i);
        if (band.kind == BandKind::PageFooter) {
            m_bandTops[i] = std::max(y, sheetSize().height() - m_work.page.bottomMm - band.heightMm);
            y = m_bandTops[i] + band.heightMm;
        }
    }
}

double TDesignCanvas::bandTop(int band) const
{
    return band >= 0 && band < m_bandTops.size() ? m_bandTops.at(band) : 0;
}

QRectF TDesignCanvas::sheetRectMm(const PrintElement &e, int band) const
{
    // A width of zero or less stretches a non-line element to the right margin. For example, with
    // a 190 mm content width, x = 20 gives w = 170. normalized() turns a line's negative width or
    // height into a positive box.
    const double contentWidth = sheetSize().width() - m_work.page.leftMm - m_work.page.rightMm;
    double w = e.w;
    if (w <= 0 && e.kind != ElementKind::Line)
        w = contentWidth - e.x;
    return QRectF(m_work.page.leftMm + e.x, bandTop(band) + e.y, w, e.h).normalized();
}

QRectF TDesignCanvas::elementRect(ElementRef ref) const
{
    const PrintElement *e = elementAt(m_work, ref);
    if (!e)
        return {};
    const QRectF mm = sheetRectMm(*e, ref.band);
    return QRectF(toPixels(mm.left(), mm.top()), toPixels(mm.right(), mm.bottom()));
}

ElementRef TDesignCanvas::elementAtPixel(const QPointF &p) const
{
    // The element drawn last is on top.
    for (int b = int(m_work.bands.size()) - 1; b >= 0; --b) {
        for (int i = int(m_work.bands.at(b).elements.size()) - 1; i >= 0; --i) {
            // Bands and elements are searched from last to first, so the element painted on top
            // wins. A 3 px margin makes thin lines easy to pick.
            if (elementRect({b, i}).adjusted(-3, -3, 3, 3).contains(p))
                return {b, i};
        }
    }
    return {};
}

int TDesignCanvas::bandAtPixel(const QPointF &p) const
{
    // The span is half-open, so a point exactly on a boundary belongs to the lower band.
    const double y = toSheet(p).y();
    for (int b = 0; b < m_work.bands.size(); ++b) {
        if (y >= bandTop(b) && y < bandTop(b) + m_work.bands.at(b).heightMm)
            return b;
    }
    return -1;
}

int TDesignCanvas::bandEdgeAtPixel(const QPointF &p) const
{
    // A point within 3 px of a band's lower edge grabs that edge; the first band in template order
    // wins when edges meet.
    for (int b = 0; b < m_work.bands.size(); ++b) {
        const double edge = toPixels(0, bandTop(b) + m_work.bands.at(b).heightMm).y();
        if (std::abs(p.y() - edge) <= 3)
            return b;
    }
    return -1;
}

bool TDesignCanvas::handleAtPixel(const QPointF &p, ElementRef *ref, Handle *handle) const
{
    // Only selected elements show handles, so only they can be resized. The first match in
    // selection order wins.
    for (const ElementRef &r : m_selection) {
        const QList<QPointF> points = handlePoints(elementRect(r));
        for (int i = 0; i < points.size(); ++i) {
            if (std::abs(p.x() - points.at(i).x()) <= HandlePx / 2 + 1 && std::abs(p.y() - points.at(i).y()) <= HandlePx / 2 + 1) {
                *ref = r;
                *handle = HandleOrder[i];
                return true;
            }
        }
    }
    return false;
}

void TDesignCanvas::paintRulers(QPainter &p)
{
    const double s = pixelsPerMm();
    const QSizeF sheet = sheetSize();
    p.fillRect(QRect(0, 0, width(), RulerPx), QColor(235, 235, 235));
    p.fillRect(QRect(0, 0, RulerPx, height()), QColor(235, 235, 235));
    p.setPen(QColor(90, 90, 90));
    QFont f = font();
    f.setPixelSize(9);
    p.setFont(f);
    // A tick every millimetre once a millimetre is at least 3 px wide, otherwise every 5 mm. Ticks
    // are 10, 6 or 3 px long for multiples of 10, of 5, and the rest.
    const int step = s >= 3 ? 1 : 5;
    for (int mm = 0; mm <= int(sheet.width()); mm += step) {
        const double x = toPixels(mm, 0).x();
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        p.drawLine(QPointF(x, RulerPx), QPointF(x, RulerPx - len));
        // Labels go every 10 mm, or only every 50 mm below 1.5 px per mm, so the numbers do not
        // overlap.
        if (mm % 10 == 0 && (s >= 1.5 || mm % 50 == 0))
            p.drawText(QPointF(x + 2, 9), QString::number(mm));
    }
    const double bottom = (height() - RulerPx - PadPx) / s;
    // The vertical ruler follows the widget's height but stops 200 mm past the sheet.
    for (int mm = 0; mm <= int(std::min(bottom, sheet.height() + 200)); mm += step) {
        const double y = toPixels(0, mm).y();
        const int len = mm % 10 == 0 ? 10 : mm % 5 == 0 ? 6 : 3;
        p.drawLine(QPointF(RulerPx, y), QPointF(RulerPx - len, y));
        if (mm % 10 == 0 && (s >= 1.5 || mm % 50 == 0))
            p.drawText(QPointF(1, y + 10), QString::number(mm));
    }
}

// Paint order matters: shadow, sheet, band strips, scanned form, grid, margins, elements, band
// captions, selection and rubber frame, with the rulers last so nothing covers them.
void TDesignCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double s = pixelsPerMm();
    const QSizeF sheet = sheetSize();
    const QRectF sheetPx(toPixels(0, 0), toPixels(sheet.width(), sheet.height()));
    p.fillRect(sheetPx.translated(3, 3), QColor(110, 110, 110));
    p.fillRect(sheetPx, Qt::white);

    // The bands as tinted strips, the current one a little stronger.
    const double left = m_work.page.leftMm, right = sheet.width() - m_work.page.rightMm;
    for (int b = 0; b < m_work.bands.size(); ++b) {
        const PrintBand &band = m_work.bands.at(b);
        const QRectF r(toPixels(0, bandTop(b)), toPixels(sheet.width(), bandTop(b) + band.heightMm));
        QColor tint = bandTint(band.kind);
        // The current band's tint is made 6% darker.
        if (b == m_band)
            tint = tint.darker(106);
        p.fillRect(r, tint);
    }
    // The scanned form over the strips, so its boxes show where the fields must land.
    if (!m_background.path.isEmpty()) {
        p.save();
        p.translate(toPixels(0, 0));
        p.scale(m_zoom, m_zoom);
        LaidOutPage none;
        paintPage(p, none, &m_background, true);
        p.restore();
    }
    // The grid, at the snap distance when it is wide enough to see, else every 5 mm.
    double g = m_grid > 0 ? m_grid : 5;
    // Grid spacing doubles until lines are at least 6 px apart. For example, a 1 mm grid at 3.78
    // px/mm becomes 2 mm, or 7.56 px.
    while (g * s < 6)
        g *= 2;
    p.setPen(QPen(QColor(0, 0, 0, 28), 0));
    for (double x = g; x < sheet.width(); x += g)
        p.drawLine(toPixels(x, 0), toPixels(x, sheet.height()));
    for (double y = g; y < sheet.height(); y += g)
        p.drawLine(toPixels(0, y), toPixels(sheet.width(), y));
    // Margins.
    p.setPen(QPen(QColor(120, 120, 200), 0, Qt::DotLine));
    p.drawRect(QRectF(toPixels(left, m_work.page.topMm), toPixels(right, sheet.height() - m_work.page.bottomMm)));

    // The elements as they print, their expressions as written; unprinted ones dimmed.
    LaidOutPage page;
    for (int b = 0; b < m_work.bands.size(); ++b) {
        for (const PrintElement &e : m_work.bands.at(b).elements) {
            PageItem item;
            // Report columns, images and barcodes are drawn as framed text placeholders that name
            // what would print there.
            const bool placeholder = e.kind == ElementKind::Columns || e.kind == ElementKind::Image || e.kind == ElementKind::Barcode;
            item.kind = placeholder ? ElementKind::Text : e.kind;
            // Lines skip sheetRectMm so a negative width or height is kept and the line keeps its
            // direction. Other kinds get the normalized, stretched box.
            const QRectF mm = e.kind == ElementKind::Line ? QRectF(left + e.x, bandTop(b) + e.y, e.w, e.h) : sheetRectMm(e, b);
            item.x = mm.x();
            item.y = mm.y();
            item.w = mm.width();
            item.h = mm.height();
            item.text = e.kind == ElementKind::Columns ? QStringLiteral("〔报表列：%1〕")
                                                             .arg(e.part == ColumnsPart::Title    ? QStringLiteral("标题")
                                                                  : e.part == ColumnsPart::Footer ? QStringLiteral("合计")
                                                                                                  : QStringLiteral("数据"))
                        : e.kind == ElementKind::Image   ? QStringLiteral("〔图片 %1〕").arg(e.text)
                        : e.kind == ElementKind::Barcode ? QStringLiteral("〔条码 %1〕").arg(e.text)
                                                         : e.text;
            item.font = e.font;
            // Font fallbacks: an empty family takes the template's, and a missing size takes the
            // template's, or 10 when that is missing too. Bold is on when either the element or
            // the template asks for it.
            if (item.font.family.isEmpty())
                item.font.family = m_work.font.family;
            if (item.font.size <= 0)
                item.font.size = m_work.font.size > 0 ? m_work.font.size : 10;
            item.font.bold = e.font.bold || m_work.font.bold;
            item.color = e.color;
            item.align = e.align;
            item.valign = e.valign;
            item.wrap = e.wrap;
            item.frame = placeholder ? FrameAll : e.frame;
            item.lineWidth = e.lineWidth;
            // Carries the element's print flag so paintPage can tell unprinted elements apart.
            item.printed = e.print;
            page.items << item;
        }
    }
    p.save();
    p.translate(toPixels(0, 0));
    p.scale(m_zoom, m_zoom);
    paintPage(p, page, nullptr, true);
    p.restore();
    // Opacity is set back to full before the captions and selection are drawn.
    p.setOpacity(1);

    // Band captions and their lower edges (dragged to resize).
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    for (int b = 0; b < m_work.bands.size(); ++b) {
        const PrintBand &band = m_work.bands.at(b);
        const double bottom = toPixels(0, bandTop(b) + band.heightMm).y();
        p.setPen(QPen(QColor(40, 90, 200), 0, Qt::DashLine));
        p.drawLine(QPointF(sheetPx.left(), bottom), QPointF(sheetPx.right(), bottom));
        // The caption shows kind and height, then rows per page and blank-row filling when those
        // are set.
        QString caption = QStringLiteral("%1 %2 毫米").arg(bandCaption(band.kind)).arg(band.heightMm);
        if (band.rowsPerPage > 0)
            caption += QStringLiteral("，每页 %1 行").arg(band.rowsPerPage);
        if (band.fill)
            caption += QStringLiteral("，填充空行");
        p.setPen(QColor(40, 90, 200));
        p.drawText(QPointF(sheetPx.left() + 2, bottom - 2), caption);
    }

    // Selection: a frame and the handles.
    for (int i = 0; i < m_selection.size(); ++i) {
        const QRectF r = elementRect(m_selection.at(i));
        // The first selected element is drawn red because it is the anchor that alignment,
        // same-size and move snapping follow; the others are drawn blue.
        p.setPen(QPen(i == 0 ? QColor(220, 40, 40) : QColor(30, 110, 230), 0, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.setPen(QColor(30, 30, 30));
        p.setBrush(i == 0 ? QColor(220, 40, 40) : QColor(30, 110, 230));
        for (const QPointF &h : handlePoints(r))
            p.drawRect(QRectF(h.x() - HandlePx / 2, h.y() - HandlePx / 2, HandlePx, HandlePx));
    }
    if (m_mode == Mode::Rubber) {
        p.setPen(QPen(QColor(30, 110, 230), 0, Qt::DashLine));
        p.setBrush(QColor(30, 110, 230, 30));
        p.drawRect(QRectF(m_pressAt, m_rubberTo).normalized());
    }
    p.setBrush(Qt::NoBrush);
    paintRulers(p);
}

// Any button takes focus, but only the left button starts a gesture. The template is saved in
// m_start on every left press so moves can restart from it and commit can compare against it.
void TDesignCanvas::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    m_pressAt = at;
    m_rubberTo = at;
    m_start = m_work;
    ElementRef ref;
    Handle handle;
    // Press priority: a handle of a selected element first, then any element, then a band edge,
    // then empty space, which starts a rubber frame.
    if (handleAtPixel(at, &ref, &handle)) {
        m_mode = Mode::Resize;
        m_resizing = ref;
        m_handle = handle;
        return;
    }
    const ElementRef hit = elementAtPixel(at);
    if (hit.isValid()) {
        // Ctrl or Shift toggles the clicked element and starts no drag.
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            if (m_selection.contains(hit))
                m_selection.removeAll(hit);
            else
                m_selection << hit;
            m_mode = Mode::None;
        } else {
            if (!m_selection.contains(hit))
                m_selection = {hit};
            else {
                // The one clicked becomes the first: alignment follows it.
                m_selection.removeAll(hit);
                m_selection.prepend(hit);
            }
            m_mode = Mode::Move;
        }
        m_band = hit.band;
        update();
        emitSelection();
        return;
    }
    // Band edges are tested after elements, so an element lying on an edge is picked instead of
    // the edge.
    const int edge = bandEdgeAtPixel(at);
    if (edge >= 0) {
        m_mode = Mode::Band;
        m_bandResizing = edge;
        m_band = edge;
        update();
        emitSelection();
        return;
    }
    const int band = bandAtPixel(at);
    if (band >= 0)
        m_band = band;
    // A rubber frame started with Ctrl adds to the selection; without Ctrl it replaces it.
    if (!(event->modifiers() & Qt::ControlModifier))
        m_selection.clear();
    m_mode = Mode::Rubber;
    update();
    emitSelection();
}

void TDesignCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    // With no gesture running, moving the mouse only sets a cursor that shows what a press would
    // do.
    if (m_mode == Mode::None) {
        ElementRef ref;
        Handle handle;
        if (handleAtPixel(at, &ref, &handle)) {
            const bool diagonal = handle == Handle::TopLeft || handle == Handle::BottomRight;
            const bool anti = handle == Handle::TopRight || handle == Handle::BottomLeft;
            setCursor(diagonal                                            ? Qt::SizeFDiagCursor
                      : anti                                              ? Qt::SizeBDiagCursor
                      : handle == Handle::Left || handle == Handle::Right ? Qt::SizeHorCursor
                                                                          : Qt::SizeVerCursor);
        } else if (bandEdgeAtPixel(at) >= 0 && !elementAtPixel(at).isValid()) {
            setCursor(Qt::SplitVCursor);
        } else {
            setCursor(elementAtPixel(at).isValid() ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
        return;
    }
    const double s = pixelsPerMm();
    // Offsets are measured from the press point, and each case below restarts from m_start. This
    // way repeated moves do not pile up snapping error.
    const double dx = (at.x() - m_pressAt.x()) / s, dy = (at.y() - m_pressAt.y()) / s;
    // Alt sets the grid to zero, so snapTo rounds only to 0.1 mm.
    const double grid = event->modifiers() & Qt::AltModifier ? 0 : m_grid;
    switch (m_mode) {
    case Mode::Move: {
        m_work = m_start;
        // The first chosen element lands on the grid; the others keep their distance to it.
        const PrintElement *anchor = elementAt(m_start, m_selection.value(0));
        if (!anchor)
            break;
        // The anchor's left and top edges; for a line with a negative width the left end is x + w.
        // For example, x = 50 and w = -20 give 30. Snapping that edge and moving the whole
        // selection by the same offset keeps the others' distances to it.
        const double x = std::min(anchor->x, anchor->x + (anchor->kind == ElementKind::Line ? anchor->w : 0));
        const double y = std::min(anchor->y, anchor->y + (anchor->kind == ElementKind::Line ? anchor->h : 0));
        moveElements(m_work, m_selection, snapTo(x + dx, grid) - x, snapTo(y + dy, grid) - y);
        break;
    }
    case Mode::Resize:
        m_work = m_start;
        // For resizing, the offset itself is snapped, not the edge, so an edge that was off the
        // grid stays off by the same amount.
        resizeElement(m_work, m_resizing, m_handle, snapTo(dx, grid), snapTo(dy, grid));
        break;
    case Mode::Band:
        m_work = m_start;
        // Band height is snapped as an absolute value, and layoutBands runs again so the bands
        // below follow the drag.
        resizeBand(m_work, m_bandResizing, snapTo(m_start.bands.at(m_bandResizing).heightMm + dy, grid));
        layoutBands();
        break;
    case Mode::Rubber: m_rubberTo = at; break;
    case Mode::None: break;
    }
    update();
}

void TDesignCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Mode mode = m_mode;
    // The mode is cleared first so the cursor logic in mouseMoveEvent works again right after the
    // release.
    m_mode = Mode::None;
    switch (mode) {
    case Mode::Move: commit(QStringLiteral("移动")); break;
    case Mode::Resize: commit(QStringLiteral("改变大小")); break;
    case Mode::Band: commit(QStringLiteral("改变带区高度")); break;
    case Mode::Rubber: {
        const QRectF area = QRectF(m_pressAt, event->position()).normalized();
        // A frame no larger than 3 px either way counts as a click on empty space; that press has
        // already cleared the selection unless Ctrl was held.
        if (area.width() > 3 || area.height() > 3) {
            for (const ElementRef &r : allElements(m_work)) {
                if (area.intersects(elementRect(r)) && !m_selection.contains(r))
                    m_selection << r;
            }
            emitSelection();
        }
        update();
        break;
    }
    case Mode::None: break;
    }
}

void TDesignCanvas::commit(const QString &label)
{
    // When nothing changed, no signal is emitted, so no empty undo step is recorded.
    if (m_work == m_start) {
        update();
        return;
    }
    const PrintTemplate changedTemplate = m_work;
    // The canvas keeps showing the previous template until the window sends the change back.
    m_work = m_start; // the window answers with setTemplate
    Q_EMIT changed(changedTemplate, label);
}

void TDesignCanvas::keyPressEvent(QKeyEvent *event)
{
    int dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // With nothing selected, arrow keys are passed on, for example to a scroll area around the
    // canvas.
    if (m_selection.isEmpty()) {
        event->ignore();
        return;
    }
    // Step size: Shift gives 0.1 mm; otherwise the grid, or 1 mm when the grid is off.
    const double step = event->modifiers() & Qt::ShiftModifier ? 0.1 : m_grid > 0 ? m_grid : 1;
    m_start = m_work;
    // Ctrl+arrow drags the right or bottom handle, so Ctrl+Left makes each selected element one
    // step narrower.
    if (event->modifiers() & Qt::ControlModifier) {
        for (const ElementRef &r : m_selection)
            resizeElement(m_work, r, dx != 0 ? Handle::Right : Handle::Bottom, dx * step, dy * step);
        commit(QStringLiteral("改变大小"));
    } else {
        moveElements(m_work, m_selection, dx * step, dy * step);
        commit(QStringLiteral("移动"));
    }
}

// Tab and Shift+Tab choose the next and the previous element.
bool TDesignCanvas::focusNextPrevChild(bool next)
{
    const Selection all = allElements(m_work);
    // With no elements, or without focus, Tab moves focus between widgets as usual.
    if (all.isEmpty() || !hasFocus())
        return QWidget::focusNextPrevChild(next);
    qsizetype at = m_selection.isEmpty() ? -1 : all.indexOf(m_selection.first());
    // Adding size - 1 before taking the remainder steps backwards without going negative. For
    // example, with 5 elements, going back from 0 gives 4. An anchor that is not found starts at
    // the first element, or at the last for Shift+Tab.
    at = at < 0 ? (next ? 0 : all.size() - 1) : (at + (next ? 1 : all.size() - 1)) % all.size();
    setSelection({all.at(at)});
    return true;
}

void TDesignCanvas::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void TDesignCanvas::dragMoveEvent(QDragMoveEvent *event)
{
    // Any text is welcome on entry, but dropping is allowed only over a band.
    if (event->mimeData()->hasText() && bandAtPixel(event->position()) >= 0)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TDesignCanvas::dropEvent(QDropEvent *event)
{
    const int band = bandAtPixel(event->position());
    if (band < 0 || !event->mimeData()->hasText())
        return;
    const QPointF mm = toSheet(event->position());
    PrintElement e;
    e.text = event->mimeData()->text();
    // The drop point is made relative to the left margin and the band's top, then snapped. The new
    // element is 40 mm wide and 6 mm tall, or as tall as the band when the band is shorter.
    e.x = snapTo(mm.x() - m_work.page.leftMm, m_grid);
    e.y = snapTo(mm.y() - bandTop(band), m_grid);
    e.w = 40;
    e.h = std::min(6.0, m_work.bands.at(band).heightMm);
    m_start = m_work;
    const ElementRef added = insertElement(m_work, band, e);
    // The selection names the ref of the inserted element. After commit resets m_work, that ref
    // resolves only once the window returns the changed template.
    m_selection = {added};
    m_band = band;
    event->acceptProposedAction();
    commit(QStringLiteral("插入字段"));
    emitSelection();
}

void TDesignCanvas::emitSelection()
{
    Q_EMIT selectionChanged();
}

// Double-clicking a field emits its element text. Group rows hold no text and are ignored.
TDesignFieldTree::TDesignFieldTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("fieldList"));
    setHeaderLabels({QStringLiteral("字段（拖到设计区，或按回车插入）")});
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setRootIsDecorated(true);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString text = item->data(0, Qt::UserRole).toString();
        if (!text.isEmpty())
            Q_EMIT insertRequested(text);
    });
}

// Groups are created the first time their name appears, in field order. Group rows are only
// enabled, so they cannot be selected or dragged.
void TDesignFieldTree::setFields(const QList<DesignField> &fields)
{
    clear();
    QHash<QString, QTreeWidgetItem *> groups;
    for (const DesignField &f : fields) {
        QTreeWidgetItem *group = groups.value(f.group);
        if (!group) {
            group = new QTreeWidgetItem(this, {f.group});
            group->setFlags(Qt::ItemIsEnabled);
            groups.insert(f.group, group);
        }
        auto *item = new QTreeWidgetItem(group, {f.caption});
        item->setData(0, Qt::UserRole, f.text);
        item->setToolTip(0, f.text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    expandAll();
}

QString TDesignFieldTree::currentText() const
{
    return currentItem() ? currentItem()->data(0, Qt::UserRole).toString() : QString();
}

// Only the first item is dragged. A group row has no text, so null is returned and no drag starts.
QMimeData *TDesignFieldTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty() || items.first()->data(0, Qt::UserRole).toString().isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setText(items.first()->data(0, Qt::UserRole).toString());
    return data;
}

void TDesignFieldTree::keyPressEvent(QKeyEvent *event)
{
    // Enter on a field inserts it as a double-click does. On a group row, the key goes to the
    // tree, which expands or collapses the group.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !currentText().isEmpty()) {
        Q_EMIT insertRequested(currentText());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace velmora
