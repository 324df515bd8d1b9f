// The notice after login of the goods below their 最低库存 (系统参数 库存预警提示 switches it off).

#include "app/config.h"
#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "data/db_error.h"
#include "reports/stock_warning.h"
#include "security/rights.h"

namespace velmora {

namespace {

void noticeAfterLogin(QWidget *)
{
    Session &s = session();
    if (!s.AdoConn.isOpen() || s.CurrentOperator.isEmpty())
        return;
    try {
        if (!ConfigIni(s.configPath()).lowStockNoticeEnabled())
            return;
    } catch (const UserError &) {
        // An unreadable config.ini keeps the default: on.
    }
    // Only for those who may open the report the notice points to.
    if (!HasRight(3027, RightOpen))
        return;
    QString text;
    try {
        text = reports::lowStockNoticeText(s.AdoConn);
    } catch (const DbError &) {
        // A notice never stands in the way of working.
        return;
    }
    if (!text.isEmpty())
        ShowMessageBox(text, MessageKind::Information);
}

const FormRegistration notice(QString::fromLatin1(MaintenanceAction::NoticeAfterLogin), noticeAfterLogin);

} // namespace

} // namespace velmora
