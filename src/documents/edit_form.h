#pragma once

#include "app/root_window.h"
#include "app/unsaved_work_window.h"
#include "documents/document.h"
#include "documents/document_logic.h"

#include <QList>
#include <QStringList>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

class LookupList;
class PickList;
class LineCellDelegate;
struct RowSink;

// Which header value of the document a tagged control holds.
enum class HeaderField { Id, Voucher, Date, Partner, Type, Amount, Total, Settled, Handler, Purpose, Remark, Operator };

// The window every document is entered in. It reads CurrentFunction when it is created and shown; the
// tag of a header control is the column of the browser list that shows the same value, so the header
// moves between the form and the list row as one list of values. Closing a form that holds typed work
// asks whether to save it first (UnsavedWork).
class TEditFrm : public TRootFrm, public UnsavedWork
{
    Q_OBJECT

public:
    explicit TEditFrm(QWidget *parent = nullptr);
    ~TEditFrm() override;

    QToolBar *toolBar = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBPrint = nullptr;   // its menu RPMenu: 打印(&P) (N1), 报表设计(&D) (N2)
    QToolButton *TBQuit = nullptr;
    QLabel *titleLabel = nullptr;
    QLineEdit *EdtID = nullptr;
    QDateEdit *dtTradeDate = nullptr;
    PickList *cbMaker = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtOperator = nullptr;

    int code() const { return m_code; }
    int editMode() const;

    // Fills the tagged controls from the current row of the browser list (nothing for a new document).
    void LoadHeaderFromList();
    // Writes the header into the browser list through its RowSinks entry.
    void PutHeaderToList();
    // The values of the tagged controls in tag order.
    QStringList HeaderRecord() const;
    QWidget *taggedControl(int tag) const;
    // One of the four status bar panels (0-based).
    QLabel *statusPanel(int index) const { return m_status.value(index); }

    // The save: check, questions, one transaction in the logic, messages, the list row. True when saved.
    // A quiet save (the one before closing) neither offers the next document nor reports success.
    bool SaveDocument(bool quiet = false);
    // 打印 (mode 1) and 报表设计 (mode 2) of the stored document (not of unsaved edits); an empty number
    // is refused with "没有数据，不能进行此操作！".
    void PrintDocument(int mode);

    bool hasUnsavedChanges() const override;
    bool saveUnsavedChanges() override { return SaveDocument(true); }
    QWidget *workWindow() override { return this; }

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Moves the focus to the next (or previous) field that takes it by Tab.
    void focusNextField(QWidget *from, bool backwards);
    // The field a new document starts in.
    QWidget *firstField = nullptr;

    // Kind hooks.
    virtual void FillPickLists();
    virtual void afterHeaderLoaded() {}
    virtual void gatherLines(Document &) const {}
    virtual void showLines(const Document &) {}
    virtual bool prepareSave() { return true; }
    virtual void focusRefusal(const CheckResult &result);
    virtual bool askStockQuestions(const CheckResult &result);
    virtual void clearForNext();
    virtual void closing() {}

    Document gatherDocument() const;
    // What the form now holds counts as unchanged.
    void markSaved();
    // Puts the header values of the document back into the controls (zeros and operator after a check).
    void showHeader(const Document &doc);
    // Applies the new-name rule to the pick list holding the focus (the toolbar takes no focus).
    void leaveFocusedPickList();

    void bindField(QWidget *control, int tag, HeaderField field);
    QWidget *fieldControl(HeaderField field) const;
    QString fieldText(HeaderField field) const;
    void setFieldText(HeaderField field, const QString &text);

    // Controls with the look of the forms.
    PickList *newPickList(QWidget *parent, LookupList *list);
    QLineEdit *newEdit(QWidget *parent, bool readOnly = false);
    QLineEdit *newAmountEdit(QWidget *parent, bool readOnly = false);
    QLabel *newTitle(QWidget *parent);
    static void addLabelled(QGridLayout *layout, int row, int column, const QString &label, QWidget *control, int span = 1);
    // Creates the controls every kind has: number, date, handler, remark, operator.
    void createCommonFields(QWidget *parent);

    QWidget *content() const { return m_content; }
    RowSink *rowSink() const;
    Session &s() const;

private:
    void prepare();
    void quit();

    struct Bound
    {
        int tag;
        QWidget *control;
        HeaderField field;
    };
    int m_code = 0;
    bool m_prepared = false;
    bool m_closed = false;
    QList<Bound> m_fields;
    QList<QLabel *> m_status;
    QWidget *m_content = nullptr;
    QString m_savedState;
};

// One panel below the tool bar: receipts, payments, opening receivables and payables.
class TSingleFrm : public TEditFrm
{
    Q_OBJECT

public:
    explicit TSingleFrm(QWidget *parent = nullptr);

    QWidget *Panel1 = nullptr;
};

// Header, line grid and footer: bills, transfers, opening stock. The grid's pick-list columns are edited
// through pick lists laid over the current cell, its number columns in place and only with digits, "-"
// and ".". A cell whose text is not a number keeps its row's amount and is marked until it is mended.
//
// Keys in the grid: Enter and Tab go to the next column (Tab and Down on the last row add a row), Enter
// passing the columns the kind's Enter skips (a pre-filled price, a computed amount, the cost price); in
// a pick list over a cell Enter and Alt+Right go to the next column, Alt+Left to the previous one;
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid; Ctrl+Insert inserts a row, Ctrl+Delete deletes one,
// Ctrl+Enter appends one.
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
    PickList *CbStock1 = nullptr;   // transfers: the warehouse the goods enter
    QMenu *gridMenu = nullptr;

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
    PickList *activeOverlay() const { return m_overlay; }
    int columnOf(LineField field) const { return lineColumnOf(code(), field); }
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
    virtual void overlayLeft(int row, int column) { Q_UNUSED(row) Q_UNUSED(column) }
    virtual void overlayTextChanged(int row, int column, const QString &text) { Q_UNUSED(row) Q_UNUSED(column) Q_UNUSED(text) }
    virtual void cellEdited(int row, int column) { Q_UNUSED(row) Q_UNUSED(column) }
    virtual bool settleInFull() const { return false; }
    // Columns the kind hides before the saved widths are applied.
    virtual void hideColumns() {}
    virtual void totalsChanged() {}

    // Builds the grid and its overlays after the kind has made PlHead and PlFooter.
    void createGrid();
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    void focusCell(int row, int column);
    // The control the focus goes to when it leaves the grid forwards or backwards.
    QWidget *beforeGrid = nullptr;
    QWidget *afterGrid = nullptr;

private:
    friend class LineCellDelegate;
    PickList *overlayFor(int column) const;
    void showOverlay(int row, int column);
    void finishOverlay(bool focusGrid);
    void moveTo(int row, int column);
    // The next (previous) cell; Enter (byEnter) passes the columns that Enter skips.
    void advance(bool backwards, bool appendAtEnd, bool byEnter = false);
    void leaveGrid(bool backwards);
    // Keys typed into a number cell: refused characters are named in the status bar.
    void reportTyped(int column, const QString &text);
    void onCurrentCellChanged(int row, int column);
    void onItemChanged(int row, int column);
    void connectOverlay(PickList *overlay);
    void hideOverlaysFor(int column);

    QList<LineColumn> m_columns;
    LineCellDelegate *m_delegate = nullptr;
    PickList *m_overlay = nullptr;
    int m_overlayRow = -1;
    int m_overlayColumn = -1;
    int m_quiet = 0;         // > 0 while the form itself writes cells
    bool m_moving = false;
    QList<QPair<int, int>> m_marked;
};

} // namespace velmora
