#pragma once

#include "app/root_window.h"
#include <QStringList>

class QAction;
class QLabel;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace velmora {

// 经营业绩表 (3015): this month's money flows beside last month's, computed once when the window is
// shown; the total lines are drawn in bold blue inside a frame.
class TDealInFrm : public TRootFrm
{
    Q_OBJECT

public:
    explicit TDealInFrm(QWidget *parent = nullptr);

    bool exportTo(const QString &path);
    // 打印 (mode 1) and 报表设计 (mode 2): the grid through RPDealIn.
    void printStatement(int mode);
    // The rows drawn as totals.
    bool isTotalRow(int row) const;

    QLabel *topPanel = nullptr;
    QToolBar *toolBar = nullptr;
    QAction *TBExport = nullptr;
    QToolButton *TBPrint = nullptr;
    QAction *TBQuit = nullptr;
    QTableWidget *Grid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    bool m_shown = false;
    QStringList m_captions; // 条目 of each row, empty until computed
};

} // namespace velmora
