#pragma once

#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace velmora::reports {

// The editing operations of the report designer on a template, without a screen: the window turns
// mouse and keys into these calls, the tests call them directly. Positions are millimetres, kept to
// 0.1 mm; an operation that changes nothing returns false so no empty undo step is recorded.

struct ElementRef
{
    int band = -1;
    int index = -1;
    bool operator==(const ElementRef &) const = default;
    bool isValid() const { return band >= 0 && index >= 0; }
};
using Selection = QList<ElementRef>;

// The value on the grid nearest to mm (grid in mm; 0 snaps to 0.1 mm only).
double snapTo(double mm, double grid);

const PrintElement *elementAt(const PrintTemplate &tpl, ElementRef ref);
PrintElement *elementAt(PrintTemplate &tpl, ElementRef ref);
// Every element of the template, band by band.
Selection allElements(const PrintTemplate &tpl);

// Moves the elements by dx, dy; an element never goes left of or above its band's corner.
bool moveElements(PrintTemplate &tpl, const Selection &sel, double dx, double dy);

enum class Handle { Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };
// Drags one edge or corner of an element by dx, dy; a box never gets smaller than 0.5 mm. Lines keep
// their direction: their end point moves.
bool resizeElement(PrintTemplate &tpl, ElementRef ref, Handle handle, double dx, double dy);
// Sets position and size as typed into the inspector.
bool setGeometry(PrintTemplate &tpl, ElementRef ref, const QRectF &mm);

// Aligns the selection to its first element (the one chosen first, as designers do).
enum class AlignEdge { Left, Right, Top, Bottom, HCenter, VCenter };
bool alignElements(PrintTemplate &tpl, const Selection &sel, AlignEdge edge);
// Gives the selection the width or the height of its first element.
enum class SizeSide { Width, Height };
bool sameSize(PrintTemplate &tpl, const Selection &sel, SizeSide side);
// Spreads three or more elements so the gaps between them are equal, the outer two staying put.
enum class Axis { Horizontal, Vertical };
bool distribute(PrintTemplate &tpl, const Selection &sel, Axis axis);

// A band's height, at least 1 mm.
bool resizeBand(PrintTemplate &tpl, int band, double heightMm);

// Adds an element to a band (its position clamped into the band's width and height); returns it.
ElementRef insertElement(PrintTemplate &tpl, int band, const PrintElement &element);
// Removes the elements; true when any was removed.
bool deleteElements(PrintTemplate &tpl, const Selection &sel);

// Copies as template XML (one detail band holding the elements), for the clipboard; pasted back into
// a band, 2 mm down and right of where they were so the copies are seen. Empty for no elements.
QByteArray copyElements(const PrintTemplate &tpl, const Selection &sel);
Selection pasteElements(PrintTemplate &tpl, int band, const QByteArray &xml);

// A text element of the field list, as dropped on the canvas.
struct DesignField
{
    QString group; // "数据", "大写金额", "报表信息", "页码"
    QString caption;
    QString text; // the element's text: "[H."品名"]", "第 [Page] 页 共 [Pages] 页"
};
// The fields of a print's data (data set, its fields, capital amounts of its figures, ReportInfo,
// title, line and page numbers) for the designer's field list.
QList<DesignField> designFields(const PrintData &data);

// The undo history of a designer: every change is a whole template, so undo and redo restore exactly
// what was there.
class TemplateHistory
{
public:
    void reset(const PrintTemplate &tpl);
    // Records a change; false (nothing recorded) when tpl equals the current template.
    bool commit(const PrintTemplate &tpl, const QString &label);
    bool canUndo() const { return m_at > 0; }
    bool canRedo() const { return m_at + 1 < m_states.size(); }
    bool undo();
    bool redo();
    const PrintTemplate &current() const { return m_states.at(m_at).tpl; }
    QString undoText() const { return canUndo() ? m_states.at(m_at).label : QString(); }
    QString redoText() const { return canRedo() ? m_states.at(m_at + 1).label : QString(); }
    // Whether the current template is the one last saved.
    bool isClean() const { return m_at == m_clean; }
    void setClean() { m_clean = m_at; }

private:
    struct State
    {
        PrintTemplate tpl;
        QString label;
    };
    QList<State> m_states{State{}};
    qsizetype m_at = 0;
    qsizetype m_clean = 0;
};

} // namespace velmora::reports
