#pragma once

#include "app/root_window.h"
#include "reports/report_conditions.h"

class QAction;
class QDateEdit;
class QLabel;
class QTableWidget;
class QToolBar;
class QToolButton;
class QWidget;

namespace velmora {

class PickList;

namespace reports {
class ReportResult;
}

// The receivable and payable ledgers: a period and a partner, and a string grid filled by the ledger
// logic — the detail ledgers with the opening row and the running balance, the summary ledgers with
// one row per partner and the 合计 row.
class TLedgerFrm : public TRootFrm
{
    Q_OBJECT

public:
    TLedgerFrm(int code, QWidget *parent);

    int code() const { return m_code; }
    // 查询. False when nothing was shown (no partner for a detail ledger, or a database error).
    bool search();
    // 重置: the partner box emptied, the dates kept.
    void reset();
    bool exportTo(const QString &path);
    // 打印 (mode 1) and 报表设计 (mode 2): whatever the grid holds, through the ledger's template.
    void printLedger(int mode);
    QString headLine() const;

    QToolBar *toolBar = nullptr;
    QAction *TBSearch = nullptr;
    QAction *TBReset = nullptr;
    QAction *TBExport = nullptr;
    QToolButton *TBPrint = nullptr;
    QAction *TBQuit = nullptr;
    QWidget *Panel1 = nullptr;
    QDateEdit *dtfrom = nullptr;
    QDateEdit *dtto = nullptr;
    QLabel *partnerLabel = nullptr;
    PickList *cbCust = nullptr;
    QTableWidget *Grid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void fillGrid(const reports::ReportResult &result);

    int m_code;
    bool m_shown = false;
    reports::ReportConditions m_conditions;
    bool m_filled = false; // the grid shows a ledger
};

// 应付账款明细帐 (3022).
class TPayBalanceFrm : public TLedgerFrm
{
    Q_OBJECT
public:
    explicit TPayBalanceFrm(QWidget *parent = nullptr) : TLedgerFrm(3022, parent) {}
};

// 应收账款明细帐 (3023).
class TRecBalanceFrm : public TLedgerFrm
{
    Q_OBJECT
public:
    explicit TRecBalanceFrm(QWidget *parent = nullptr) : TLedgerFrm(3023, parent) {}
};

// 应付账款总帐 (3024).
class TPayBalanceAmountFrm : public TLedgerFrm
{
    Q_OBJECT
public:
    explicit TPayBalanceAmountFrm(QWidget *parent = nullptr) : TLedgerFrm(3024, parent) {}
};

// 应收账款总帐 (3025).
class TRecBalanceAmountFrm : public TLedgerFrm
{
    Q_OBJECT
public:
    explicit TRecBalanceAmountFrm(QWidget *parent = nullptr) : TLedgerFrm(3025, parent) {}
};

} // namespace velmora
