#pragma once

#include <QString>

namespace velmora {

// The rights the 数据管理 commands check besides the super user's own commands (恢复数据, 初始化系统).
//
// 清除数据(保留基础信息) deletes every document of every kind: it asks of the operator the 删除 right on
// each of them, the right the document browsers ask before deleting one by hand. The refusal names the
// first kind the operator may not delete; empty when the operator may clear.
QString clearingRightRefusal();

} // namespace velmora
