#pragma once

#include "documents/document.h"
#include "documents/goods_catalogue.h"

#include <functional>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

class QLineEdit;
class QMenu;
class QTableWidget;
class QWidget;

namespace velmora {

class LookupList;
class PickList;
class LineCellDelegate;

// The editing engine of a document's line grid, driven by the kind's column description
// (lineColumns): column 0 is a marker, columns 1.. are the description's fields in order.
//
// Pick-list columns are edited through a pick list laid over the current cell, number columns in place
// and only with digits, "-" and ".". Enter and Tab go to the next column (Tab and Down on the last row
// add a row), Enter passing the columns the description marks enterSkips; in a pick list over a cell
// Enter and Alt+Right go to the next column, Alt+Left to the previous one; Ctrl+Tab and Ctrl+Shift+Tab
// leave the grid for the neighbours given by setNeighbours; Ctrl+Insert inserts a row, Ctrl+Delete
// deletes one, Ctrl+Enter appends one.
//
// Moving the current cell opens and closes pick lists, which moves the focus, which moves the current
// cell again: the engine's own moves and writes are marked by two guards (QScopedValueRollback), so a
// user's edit is reported exactly once (cellEdited) and an overlay is opened once.
class LineGrid : public QObject
{
    Q_OBJECT

public:
    // Builds the table inside parent (which gets a layout holding only the table).
    LineGrid(const QList<LineColumn> &columns, QWidget *parent);
    ~LineGrid() override;

    QTableWidget *table() const { return m_table; }
    QMenu *menu() const { return m_menu; }
    const QList<LineColumn> &columns() const { return m_columns; }

    // The column titles of the description and the default widths (before the saved ones are applied).
    void setTitles();
    // A pick list over the cells of the field's column, offering the list's names.
    PickList *addPickColumn(LineField field, LookupList *list, const QString &objectName);

    // The table column (1-based) of a field, or -1 when the description has no such column.
    int columnOf(LineField field) const;
    bool isNumericColumn(int column) const;
    bool isPickColumn(int column) const;

    // Where Ctrl+Tab and Ctrl+Shift+Tab take the focus.
    void setNeighbours(QWidget *before, QWidget *after);

    QString cell(int row, int column) const;
    // Writes a cell without reporting it as the user's edit.
    void setCell(int row, int column, const QString &text);
    // Writes every cell of the lines (empty lines: one empty row) and forgets the marks.
    void setLines(const QList<DocumentLine> &lines);
    // The lines as the cells hold them.
    QList<DocumentLine> lines() const;
    // The same, with the text typed into the open pick list (it reaches its cell when the list is left).
    QList<DocumentLine> enteredLines() const;
    // Writes the given fields of the lines into the existing rows, except the cell being edited.
    void showFields(const QList<DocumentLine> &lines, const QList<LineField> &fields);

    // Marks a cell as wrong (a tinted background and a tool tip) until clearMarks.
    void markCell(int row, int column, const QString &text, const QString &toolTip);
    void clearMarks();
    // Marked cells: (row, column).
    QList<QPair<int, int>> markedCells() const { return m_marked; }

    // The pick list laid over the current cell, or nullptr.
    PickList *activeOverlay() const { return m_overlay; }

    // Makes a cell current and gives it the focus (its pick list when it has one).
    void moveTo(int row, int column);
    // The next (previous) cell; Enter (byEnter) passes the columns that Enter skips.
    void advance(bool backwards, bool appendAtEnd, bool byEnter = false);
    void leaveGrid(bool backwards);
    // Makes a cell current without opening its pick list.
    void setCurrentQuietly(int row, int column);
    // Closes the open pick list, its text written to its cell.
    void closeOverlay();
    // The mouse went to a panel beside the grid: the pick list closes and the column becomes current.
    void parkAt(int column);

    void deleteLine();
    void insertLine();
    void appendLine();

    // Scanning. A barcode scanner types the code and Enter, into the 扫码 box above the grid or into the
    // goods cell. A code of known goods fills a line (goods, the resolver's unit and price, quantity 1); a
    // repeated code adds 1 to its goods' line, or with setScanNewLine(true) takes a line of its own. An
    // unknown code beeps and is reported by scanRefused; no goods is ever created from a code. In the goods
    // cell, typed text that is a goods name stays a name; text of known goods' barcode, or six and more
    // digits, is read as a scan. Everything runs in the key press that ends the code, so codes typed in
    // quick succession are handled one after the other and none is lost.
    using ScanResolver = std::function<ScannedGoods(const QString &code)>;
    void enableScanning(ScanResolver resolver);
    void setScanNewLine(bool newLine) { m_scanNewLine = newLine; }
    QLineEdit *scanBox() const { return m_scanBox; }
    // Handles one code as a scan; false when it is unknown (scanRefused was emitted).
    bool scanCode(const QString &code);

Q_SIGNALS:
    // A pick list over a cell was left; its text is in the cell.
    void overlayLeft(int row, int column);
    void overlayTextChanged(int row, int column, const QString &text);
    // The user changed a cell.
    void cellEdited(int row, int column);
    // The cells changed (edit, pick list left, row deleted): totals are due.
    void linesChanged();
    void titleClicked();
    // A number cell refused typed characters (text names them), or took a printable one (text empty).
    void typingNote(const QString &text);
    // A scan put goods into a new line: the form fills what depends on the kind (warehouse, costs).
    void scannedInto(int row);
    // A scan added 1 to the quantity of an existing line, or filled one (text says which goods).
    void scanNote(const QString &text);
    // A code matched no goods (text says so).
    void scanRefused(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class LineCellDelegate;
    PickList *overlayFor(int column) const;
    void connectOverlay(PickList *overlay);
    void showOverlay(int row, int column);
    void finishOverlay(bool focusGrid);
    void reportTyped(int column, const QString &text);
    void onCurrentCellChanged(int row, int column);
    void onItemChanged(int row, int column);
    // Enter in the goods cell: the typed text handled as a scan when it is one; true when it was.
    bool scanFromGoodsCell();
    int firstTrailingEmptyRow() const;

    QList<LineColumn> m_columns;
    QTableWidget *m_table = nullptr;
    QMenu *m_menu = nullptr;
    LineCellDelegate *m_delegate = nullptr;
    QHash<int, PickList *> m_pickLists; // by LineField
    QWidget *m_before = nullptr;
    QWidget *m_after = nullptr;
    PickList *m_overlay = nullptr;
    int m_overlayRow = -1;
    int m_overlayColumn = -1;
    bool m_writing = false; // the engine writes cells: no cellEdited
    bool m_moving = false;  // the engine moves the current cell or the focus: no overlay opened
    QList<QPair<int, int>> m_marked;
    ScanResolver m_resolver;
    QLineEdit *m_scanBox = nullptr;
    bool m_scanNewLine = false;
};

} // namespace velmora
