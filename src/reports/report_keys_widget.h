#pragma once

class QAction;

namespace velmora {

// The keys of the report windows' tool bars, the same in every one of them: 查找/查询 F3 and Ctrl+F,
// 重置 Ctrl+R, 导出 Ctrl+E, 退出 Alt+Q (Esc closes the window as well). A tool bar shows an action's
// text without its "&" letter, so the keys are given to the actions themselves and named in their
// tool tips. Any of the actions may be missing (nullptr).
void giveReportKeys(QAction *search, QAction *reset, QAction *exportAction, QAction *quit);

} // namespace velmora
