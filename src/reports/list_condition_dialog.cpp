/*
 * Builds the single pick-list condition used by stock reports 3004, 3005 and 3016, and copies its
 * text into the matching ReportConditions field. The constructor fills the list from the session's
 * lookup lists once. prepare sets the label from the report definition, and readConditions writes
 * the box text into goods, warehouse or category. Any other code gets no items and leaves the
 * conditions unchanged.
 */
#include "reports/list_condition_dialog.h"

#include "app/session.h"
#include "data/lookup_lists.h"
#include "documents/pick_list_widget.h"
#include "reports/report_catalogue.h"
#include "reports/report_conditions.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

namespace {

LookupList *listOf(int code)
{
    LookupLists &lists = session().lists();
    // Goods, warehouses or categories by code; nullptr for any other code, which leaves cb1
    // without items.
    switch (code) {
    case 3004: return &lists.goods;
    case 3005: return &lists.warehouses;
    case 3016: return &lists.categories;
    default: return nullptr;
    }
}

} // namespace

TConFrm::TConFrm(int code, QWidget *parent) : ReportConditionWidget(parent)
{
    setObjectName(QStringLiteral("TConFrm"));
    resize(643, 120);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 4);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cb1 = condition_ui::pickList(this);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->setMinimumWidth(200);
    hint = new QLabel(QStringLiteral("（双击显示明细）"), this);
    QFont f = hint->font();
    f.setBold(true);
    hint->setFont(f);
    hint->setStyleSheet(QStringLiteral("color: blue;"));
    row->addWidget(Label1);
    row->addWidget(cb1);
    row->addSpacing(24);
    row->addWidget(hint);
    row->addStretch(1);
    Label1->setBuddy(cb1);
    // The list is filled once, when the window is created.
    if (LookupList *list = listOf(code))
        condition_ui::setItems(cb1, list);
}

void TConFrm::prepare(int code)
{
    // With no definition for the code, the label keeps whatever text it had.
    if (const reports::ReportDefinition *def = reports::findReport(code))
        Label1->setText(def->listLabel);
}

void TConFrm::readConditions(int code, reports::ReportConditions &c)
{
    const QString text = condition_ui::boxText(cb1);
    // Exactly one field is written, with the box text as it is, possibly empty; the other fields
    // keep their values.
    switch (code) {
    case 3004: c.goods = text; break;
    case 3005: c.warehouse = text; break;
    case 3016: c.category = text; break;
    default: break;
    }
}

} // namespace velmora
