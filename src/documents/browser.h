#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// What the document browser knows per code: its columns, its list query, its totals and the rights
// its commands need. Rows are lists of cell texts for columns 1.. (column 0 holds the marks).

namespace browser_text {
inline QString noRight()
{
    return QStringLiteral("您不具有操作此功能的权限！");
}
inline QString nothingToModify()
{
    return QStringLiteral("无数据不能修改！");
}
inline QString nothingToDelete()
{
    return QStringLiteral("无数据不能删除！");
}
inline QString confirmDelete()
{
    return QStringLiteral("真的删除吗？");
}
inline QString multiSelectHint()
{
    return QStringLiteral("按住ctrl键,点选行则多选");
}
} // namespace browser_text

// The ten codes the browser serves.
bool isBrowserCode(int code);
// Captions of columns 1.. (GetGridCaption).
QStringList browserCaptions(int code);
// The code's select part; the aliases are the names BuildCondition refers to.
QString browserSelect(int code);
// The whole statement: select part, condition, " order by 交易日期".
QString browserListSql(int code, const QString &condition);
// Runs the list query: one row per document, every value as text (dates "yyyy-MM-dd", numbers in the
// shortest form, null as empty text).
QList<QStringList> runBrowserList(Session &s, int code, const QString &condition);
// The condition the browser's search uses: DrillDownFilter when a report set it, else the condition
// window's text.
QString browserCondition(Session &s, const QString &conditionWindowText);

// The totals the condition window's two boxes show.
struct BrowserTotals
{
    bool touched = false; // false: 2012, 8002, 8003, 8004 leave the boxes as they are
    QString amount;       // edt1 "金额合计:"
    QString settled;      // edt2 "本次支付:"
};
BrowserTotals browserTotals(int code, const QList<QStringList> &rows);

// The browser's commands and the right kind each needs.
enum class BrowserCommand { New, Modify, Delete, Search };
int rightKindFor(BrowserCommand command);
// Whether the operator of the session may use the command on the code (HasRight of the command's kind).
bool browserCommandAllowed(Session &s, int code, BrowserCommand command);

// Sales bills and sales returns show the cost-price column to operators who may see cost prices on
// either of the two kinds; purchase bills never show it.
bool costColumnVisible(Session &s, int code);

} // namespace velmora
