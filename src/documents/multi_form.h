#pragma once

#include "documents/edit_form.h"

namespace velmora {

class LineGrid;

// Header, line grid and footer: bills, transfers, opening stock. The grid is edited by LineGrid over
// the kind's column description (lineColumns); the form adds what depends on the kind: prices and costs
// filled in when a pick list is left, the warehouse default, the totals.
class TMultiFrm : public TEditFrm
{
    Q_OBJECT

public:
    explicit TMultiFrm(QWidget *parent = nullptr);
    ~TMultiFrm() override;

    QWidget *PlHead = nullptr;
    QWidget *PlDetail = nullptr;
    QWidget *PlFooter = nullptr;
    QTableWidget *Grid = nullptr;
    QLineEdit *edtTotal = nullptr;
    QLineEdit *edtUsages = nullptr;
    PickList *cbGoods = nullptr;
    PickList *cbUnit = nullptr;
    PickList *cbStock = nullptr;
    PickList *CbStock1 = nullptr; // transfers: the warehouse the goods enter
    QMenu *gridMenu = nullptr;

    LineGrid *lineGrid() const { return m_grid; }
    void fillProposal(const Document &doc) override;
    void SetGridTitles();
    // Reads the stored lines again (unsaved changes in the grid are lost).
    void LoadLines(bool orderByGoods);
    void RecalcTotals();
    QList<DocumentLine> gridLines() const;
    void setGridLines(const QList<DocumentLine> &lines);

    // Grid commands of the context menu.
    void deleteLine();
    void insertLine();
    void appendLine();

    // The pick list laid over the current cell, or nullptr.
    PickList *activeOverlay() const;
    int columnOf(LineField field) const;
    bool isNumericColumn(int column) const;
    bool isPickColumn(int column) const;
    // Cells marked as not being numbers: (row, column).
    QList<QPair<int, int>> markedCells() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    void FillPickLists() override;
    void gatherLines(Document &doc) const override;
    void showLines(const Document &doc) override;
    bool prepareSave() override;
    void focusRefusal(const CheckResult &result) override;
    void clearForNext() override;
    void closing() override;
    void afterHeaderLoaded() override;

    // Kind hooks of the grid.
    virtual int headerPanelColumn() const = 0;
    virtual int footerPanelColumn() const = 0;
    virtual int firstColumnAfterLoad() const = 0;
    virtual void overlayLeft(int row, int column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
    virtual void overlayTextChanged(int row, int column, const QString &text)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
        Q_UNUSED(text)
    }
    virtual void cellEdited(int row, int column)
    {
        Q_UNUSED(row)
        Q_UNUSED(column)
    }
    // A scan put goods into a new line: by default what leaving the goods cell after typing a name does.
    virtual void scannedLine(int row);
    virtual bool settleInFull() const { return false; }
    // Columns the kind hides before the saved widths are applied.
    virtual void hideColumns() {}
    virtual void totalsChanged() {}

    // Builds the grid and its pick lists after the kind has made PlHead and PlFooter.
    void createGrid();
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    void focusCell(int row, int column);

private:
    LineGrid *m_grid = nullptr;
};

} // namespace velmora
