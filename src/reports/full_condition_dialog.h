#pragma once

#include "reports/report_condition_widget.h"

class QDateEdit;
class QLabel;

namespace velmora {

class PickList;

// The condition of 货品进销明细表 (3021): a period and five pick lists (goods, activity, customer,
// supplier, warehouse).
class TConFFrm : public ReportConditionWidget
{
    Q_OBJECT

public:
    explicit TConFFrm(QWidget *parent = nullptr);

    void prepare(int code) override;
    void readConditions(int code, reports::ReportConditions &conditions) override;

    QLabel *Panel1 = nullptr;
    QDateEdit *dtfrom = nullptr;
    QDateEdit *dtto = nullptr;
    PickList *cb1 = nullptr; // 货品名称
    PickList *cb2 = nullptr; // 活动类型
    PickList *cb3 = nullptr; // 客户
    PickList *cb4 = nullptr; // 供应商
    PickList *cb5 = nullptr; // 货位
};

} // namespace velmora
