#pragma once

#include <QList>
#include <QString>

namespace velmora {

// The window that edits one record of a code (documents) or shows the code (reports, charts, rights).
enum class FormKind {
    None,
    TInOutFrm,
    TBalanceFrm,
    TMoveFrm,
    TAdjustFrm,
    TCountFrm,
    TFirstGoodsFrm,
    TFirstBalanceFrm,
    TGoodsSetFrm,
    TGoodsInfoFrm,
    TQueryFrm,
    TDealInFrm,
    TPayBalanceFrm,
    TRecBalanceFrm,
    TPayBalanceAmountFrm,
    TRecBalanceAmountFrm,
    TChartFrm,
    TF_Right,
};

struct FunctionInfo
{
    int code = 0;
    QString headTable;
    QString detailTable;
    QString caption;
    FormKind formClass = FormKind::None;
    int sign = 1;
    QString numberPrefix;
};

// 货品资料: the goods catalogue window and its rights row.
inline constexpr int GoodsCatalogueCode = 2020;

// What the last SelectFunction chose, plus the edit mode the browser sets (1 new, 2 modify, 3 view).
struct CurrentFunctionRecord : FunctionInfo
{
    int editMode = 0;
};

namespace FunctionRegistry {
// The registered entry of a code, or nullptr.
const FunctionInfo *find(int code);
const QList<FunctionInfo> &all();
} // namespace FunctionRegistry

// Stores the code; for a registered code also the six other fields. Unknown codes change only the code.
void SelectFunction(CurrentFunctionRecord &current, int code);
// Same on the session's CurrentFunction.
void SelectFunction(int code);

} // namespace velmora
