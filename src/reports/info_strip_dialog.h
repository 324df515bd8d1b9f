#pragma once

#include "reports/report_condition_widget.h"

class QLabel;

namespace velmora {

namespace reports {
struct StockDetailStrip;
}

// The read-only strip of 存货明细表 (3012): the goods and what is left of it in quantity and value.
class TconEFrm : public ReportConditionWidget
{
    Q_OBJECT

public:
    explicit TconEFrm(QWidget *parent = nullptr);

    void prepare(int code) override;
    void readConditions(int code, reports::ReportConditions &conditions) override;
    bool resetInputs() override { return false; }
    void showStrip(const reports::StockDetailStrip &strip);

    QLabel *Panel1 = nullptr;
    QLabel *lb1 = nullptr; // 品    名
    QLabel *lb2 = nullptr; // 存货数量
    QLabel *lb3 = nullptr; // 存货金额
};

} // namespace velmora
