#include "reports/date_condition_widget.h"

#include "documents/condition_dialog.h"
#include "documents/pick_list_widget.h"
#include "reports/report_conditions.h"

#include <QDateEdit>
#include <QVBoxLayout>

namespace velmora {

ReportDateCondition::ReportDateCondition(QWidget *parent) : ReportConditionWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frm = new TConDFrm(this);
    layout->addWidget(frm);
}

void ReportDateCondition::prepare(int)
{
    frm->prepare();
}

void ReportDateCondition::readConditions(int code, reports::ReportConditions &c)
{
    // The window's own rules for its boxes: 3009 keeps only names of list entries.
    frm->BuildCondition();
    c.from = frm->dtfrom->date();
    c.to = frm->dtto->date();
    switch (code) {
    case 3006: {
        // A query kind that is no entry reads as the first one, and the box says so.
        const QString kind = reports::salesRankingKind(frm->cb1->text());
        if (frm->cb1->text() != kind)
            frm->cb1->setText(kind);
        c.kind = kind;
        c.category = frm->cb2->text();
        break;
    }
    case 3009:
    case 3026:
        c.warehouse = frm->cb1->text();
        c.goods = frm->cb2->text();
        break;
    case 3010:
    case 3011:
    case 3019:
    case 3020:
    case 9310:
    case 9311: c.partner = frm->cb1->text(); break;
    default: break;
    }
}

bool ReportDateCondition::resetInputs()
{
    frm->resetInputs();
    return true;
}

} // namespace velmora
