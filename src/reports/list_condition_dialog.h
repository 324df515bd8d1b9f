#pragma once

#include "reports/report_condition_widget.h"

class QLabel;

namespace velmora {

class PickList;

// The one-pick-list condition of the stock reports: goods (3004), warehouse (3005) or goods
// category (3016), with the hint that a double-click shows the detail.
class TConFrm : public ReportConditionWidget
{
    Q_OBJECT

public:
    explicit TConFrm(int code, QWidget *parent = nullptr);

    void prepare(int code) override;
    void readConditions(int code, reports::ReportConditions &conditions) override;

    QLabel *Label1 = nullptr;
    PickList *cb1 = nullptr;
    QLabel *hint = nullptr;
};

} // namespace velmora
