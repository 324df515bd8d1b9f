#pragma once

#include "reports/report_condition_widget.h"

namespace velmora {

class TConDFrm;

// The date-range condition window (TConDFrm, shared with the document browser) in the report
// window: its period and pick lists become the report's conditions by code — the query kind and
// category of 3006, the warehouse and goods of 3009, the partner of 3010, 3011, 3019, 3020, 9310
// and 9311, the period alone for 3018.
class ReportDateCondition : public ReportConditionWidget
{
    Q_OBJECT

public:
    explicit ReportDateCondition(QWidget *parent = nullptr);

    void prepare(int code) override;
    void readConditions(int code, reports::ReportConditions &conditions) override;
    bool resetInputs() override;

    TConDFrm *frm = nullptr;
};

} // namespace velmora
