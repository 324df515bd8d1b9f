#pragma once

#include "reports/print_design.h"
#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QTreeWidget>
#include <QWidget>

namespace velmora {

// The designer's sheet: the template drawn in real millimetres with rulers, the margins, a grid, the
// bands as strips (their lower edge dragged to resize them) and the elements as they print, the
// unprinted ones dimmed, over the scanned form. Elements are chosen by click (Ctrl adds), by a frame
// drawn around them or by Tab; moved by mouse (on the grid; Alt moves freely) or the arrow keys (a
// grid step; Shift 0.1 mm; Ctrl+arrows resize); resized by their handles. Fields dropped from the
// field list become text elements. Every finished gesture is handed to the window as one change.
class TDesignCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit TDesignCanvas(QWidget *parent = nullptr);

    void setTemplate(const reports::PrintTemplate &tpl);
    const reports::PrintTemplate &designTemplate() const { return m_work; }
    void setBackground(const reports::PageBackground &background);
    void setSelection(const reports::Selection &selection);
    const reports::Selection &selection() const { return m_selection; }
    // The band new elements go to: the band of the chosen element or the band last clicked.
    int currentBand() const { return m_band; }
    void setCurrentBand(int band);
    double grid() const { return m_grid; }
    void setGrid(double mm);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);

    // Where things are on the widget, for the window and the tests.
    double pixelsPerMm() const;
    QPointF toPixels(double sheetXMm, double sheetYMm) const;
    QPointF toSheet(const QPointF &pixels) const;
    double bandTop(int band) const;                    // mm from the sheet's top
    QRectF elementRect(reports::ElementRef ref) const; // pixels
    QSize sizeHint() const override;

Q_SIGNALS:
    void changed(const reports::PrintTemplate &tpl, const QString &label);
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class Mode { None, Move, Resize, Band, Rubber };
    void layoutBands();
    QSizeF sheetSize() const;
    QRectF sheetRectMm(const reports::PrintElement &e, int band) const;
    reports::ElementRef elementAtPixel(const QPointF &p) const;
    int bandAtPixel(const QPointF &p) const;
    int bandEdgeAtPixel(const QPointF &p) const;
    bool handleAtPixel(const QPointF &p, reports::ElementRef *ref, reports::Handle *handle) const;
    void paintRulers(QPainter &p);
    void commit(const QString &label);
    void emitSelection();

    reports::PrintTemplate m_work;  // the template as shown; differs from the window's during a drag
    reports::PrintTemplate m_start; // as it was when the gesture began
    reports::PageBackground m_background;
    reports::Selection m_selection;
    QList<double> m_bandTops;
    int m_band = -1;
    double m_grid = 1;
    double m_zoom = 1;
    Mode m_mode = Mode::None;
    QPointF m_pressAt;
    QPointF m_rubberTo;
    reports::ElementRef m_resizing;
    reports::Handle m_handle = reports::Handle::BottomRight;
    int m_bandResizing = -1;
};

// The field list: the print's fields, grouped; dragged onto the canvas, or inserted with Enter.
class TDesignFieldTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TDesignFieldTree(QWidget *parent = nullptr);
    void setFields(const QList<reports::DesignField> &fields);
    // The element text of the current item; empty for a group.
    QString currentText() const;

Q_SIGNALS:
    void insertRequested(const QString &text);

protected:
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace velmora
