// The document windows plug into the main window's dispatch: the browser behind every document command,
// a form per document kind (the browser opens CurrentFunction.formClass), goods categories, and the
// clearing of unused master data.

#include "app/form_factory_window.h"
#include "documents/adjust_form.h"
#include "documents/balance_form.h"
#include "documents/browser_form.h"
#include "documents/clear_data_form.h"
#include "documents/count_sheet_form.h"
#include "documents/first_balance_form.h"
#include "documents/first_goods_form.h"
#include "documents/goods_catalogue_form.h"
#include "documents/goods_set_form.h"
#include "documents/in_out_form.h"
#include "documents/move_form.h"

#include <memory>

namespace velmora {

namespace {

template <typename Window>
FormRegistration form(FormKind kind)
{
    return FormRegistration(kind, [](QWidget *parent) -> QDialog * { return new Window(parent); });
}

const FormRegistration browser([](QWidget *parent) -> QDialog * { return new TBaseFrm(parent); });
const FormRegistration bills = form<TInOutFrm>(FormKind::TInOutFrm);
const FormRegistration vouchers = form<TBalanceFrm>(FormKind::TBalanceFrm);
const FormRegistration transfers = form<TMoveFrm>(FormKind::TMoveFrm);
const FormRegistration adjustments = form<TAdjustFrm>(FormKind::TAdjustFrm);
const FormRegistration countSheets = form<TCountFrm>(FormKind::TCountFrm);
const FormRegistration openingStock = form<TFirstGoodsFrm>(FormKind::TFirstGoodsFrm);
const FormRegistration openingBalances = form<TFirstBalanceFrm>(FormKind::TFirstBalanceFrm);
const FormRegistration categories = form<TGoodsSetFrm>(FormKind::TGoodsSetFrm);
const FormRegistration catalogue = form<TGoodsInfoFrm>(FormKind::TGoodsInfoFrm);
const FormRegistration clearing(QString::fromLatin1(MaintenanceAction::ClearGoods), [](QWidget *parent) {
    TClearGoodsFrm window(parent);
    window.exec();
});

} // namespace

} // namespace velmora
