#include "maintenance/costing_switch.h"

#include "app/session.h"
#include "data/account_params.h"
#include "data/database.h"
#include "data/recosting.h"
#include "maintenance/database_copy.h"
#include "maintenance/maintenance.h"

#include <QDir>

namespace velmora {

CostingSwitchResult switchCostingMethod(Session &s, CostingMethod to, const std::function<void(int, int)> &progress)
{
    CostingSwitchResult r;
    Database &db = s.AdoConn;
    const QString caption = QString::fromUtf8(costingMethodInfo(to).caption);
    if (costingMethod(db) == to) {
        r.ok = true;
        r.message = QStringLiteral("成本计算方法已经是“%1”").arg(caption);
        return r;
    }
    try {
        r.copyPath = makeSafetyCopy(s, backupFolder(s), QStringLiteral("切换成本方法前"));
    } catch (const std::exception &e) {
        r.message = QStringLiteral("安全备份没有成功，成本计算方法未改变：%1").arg(failureText(e));
        return r;
    }
    try {
        retryTransient(db, [&] {
            Transaction t(db);
            // The whole account set to itself while it re-costs: saves under way end first, new ones wait
            // (each write transaction holds the lock shared), so no save's goods locks can cross the
            // re-costing's row locks. SQLite's write transactions run one at a time already.
            if (db.engine() == Engine::Postgres)
                db.exec(maintenanceLockStatement(true, false));
            setAccountParam(db, costingParamName(), QLatin1String(costingMethodInfo(to).stored));
            // Re-costing every goods refills the summary, whose valuation of incoming lines follows the method.
            r.changedLines = recostAllGoods(db, to, progress);
            t.commit();
        });
    } catch (const DbError &e) {
        r.message = QStringLiteral("重新计算成本失败，成本计算方法未改变：%1")
                        .arg(e.isTransient() ? transientFailureText() : e.message());
        return r;
    } catch (const UserError &e) {
        r.message = QStringLiteral("重新计算成本失败，成本计算方法未改变：%1").arg(e.message());
        return r;
    }
    r.ok = true;
    r.message = QStringLiteral("成本计算方法已改为“%1”，%2 行单据明细的成本已重新计算。切换前的账套已备份到 %3")
                    .arg(caption)
                    .arg(r.changedLines)
                    .arg(QDir::toNativeSeparators(r.copyPath));
    return r;
}

} // namespace velmora
