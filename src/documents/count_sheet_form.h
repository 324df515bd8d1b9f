#pragma once

#include "app/root_window.h"
#include "documents/count_sheet.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

class PickList;

// 盘点单: choose a warehouse and a date, 生成 lists what the books say it holds; the counted quantities
// are typed into the 实盘数量 column (Enter moves down) or read from a file; 过账 books the differences
// as one stock adjustment. A sheet may be saved and continued another day.
class TCountFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TCountFrm(QWidget *parent = nullptr);

    QToolBar *toolBar = nullptr;
    QToolButton *TBNew = nullptr;
    QToolButton *TBSave = nullptr;
    QToolButton *TBFile = nullptr;
    QToolButton *TBPost = nullptr;
    QToolButton *TBPrint = nullptr;
    QToolButton *TBQuit = nullptr;
    QComboBox *cbSheet = nullptr; // the sheets of the account set, newest first
    PickList *cbWarehouse = nullptr;
    QDateEdit *dtDate = nullptr;
    PickList *cbCategory = nullptr;
    QCheckBox *chkZero = nullptr;
    QCheckBox *chkBlind = nullptr;
    PickList *cbMaker = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLabel *lbState = nullptr;
    QTableWidget *Grid = nullptr;

    // The grid's columns.
    enum Column { GoodsColumn, UnitColumn, BookColumn, CountColumn, DifferenceColumn, RemarkColumn };

    // 生成: a new sheet of the chosen warehouse, date and category.
    bool GenerateSheet();
    void OpenSheet(const QString &id);
    bool SaveSheet();
    bool importCountFile(const QString &path);
    bool PostSheet();
    const CountSheet &sheet() const { return m_sheet; }

public Q_SLOTS:
    // Closing keeps what was counted: the sheet is saved first.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillSheetList();
    void showSheet();
    void gatherCounts();
    void countEdited(int row, int column);
    void updateControls();
    void note(const QString &text);

    CountSheet m_sheet;
    bool m_filling = false;
};

} // namespace velmora
