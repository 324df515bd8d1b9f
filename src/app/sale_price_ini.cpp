/*
 * Moves the sale prices stored in an ini file into the t_saleprice table, once per computer and
 * file path. The takeover is marked done by an account parameter named after a digest of the host
 * name and the absolute path. takeOverSalePriceIni first checks that parameter. A missing file is
 * claimed as done; an unreadable file is left unclaimed so a later run tries again; otherwise the
 * claim and all inserts share one transaction. notice turns the returned counts and outcome into a
 * message.
 */
#include "app/sale_price_ini.h"

#include "app/ini_file.h"
#include "app/session.h"
#include "app/text_format.h"
#include "data/account_params.h"
#include "data/database.h"
#include "data/lookup_lists.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace velmora {

namespace {

// ph.ini belongs to a program folder on one computer: every computer sharing a PostgreSQL account set
// brings its own file once. The record's name is a digest of computer and path (names are short); its
// value says which file it was.
QString fileOnComputer(const QString &iniPath)
{
    // The host name and absolute path are joined by one space, so the same folder on another
    // computer gives a different text.
    return QStringLiteral("%1 %2").arg(QSysInfo::machineHostName(), QFileInfo(iniPath).absoluteFilePath());
}

QString recordName(const QString &iniPath)
{
    // A hex SHA-1 is always 40 characters, so the name stays short however long the path is.
    return QStringLiteral("phini.")
           + QString::fromLatin1(QCryptographicHash::hash(fileOnComputer(iniPath).toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

QString SalePriceTakeOver::notice(const QString &iniPath) const
{
    const QString file = QDir::toNativeSeparators(iniPath);
    switch (outcome) {
    case Outcome::AlreadyDone:
    // No message is given when the takeover was already done or there was no file.
    case Outcome::NoFile: return QString();
    case Outcome::Unreadable:
        return QStringLiteral("无法读取 %1，其中记忆的销售价格这次没有转入本账套；文件保持原样，没有任何改动，"
                              "能读取后再打开本账套时转入。")
            .arg(file);
    case Outcome::TakenOver: break;
    }
    // A file with no entries gives no message even though it was taken over.
    if (takenOver + skipped + kept == 0)
        return QString();
    QString text = QStringLiteral("已将 %1 中记忆的销售价格转入本账套：%2 条").arg(file).arg(takenOver);
    if (skipped > 0)
        text += QStringLiteral("；%1 条因购货单位或货品不在本账套中（或价格不是数字）未转入").arg(skipped);
    if (kept > 0)
        text += QStringLiteral("；%1 条本账套已有记忆的价格，保留本账套的").arg(kept);
    return text + QStringLiteral("。原文件保持不变，留作备份。");
}

SalePriceTakeOver takeOverSalePriceIni(Session &s)
{
    SalePriceTakeOver r;
    Database &db = s.AdoConn;
    const QString path = s.priceIniPath();
    const QString record = recordName(path);
    // The stored value is cut to 255 characters; the name, which is the digest, stays exact.
    const QString recordValue = fileOnComputer(path).left(255);
    if (!accountParam(db, record).isEmpty())
        return r;

    const QFileInfo info(path);
    // A dangling symbolic link counts as present, so it ends up as Unreadable rather than NoFile.
    if (!info.exists() && !info.isSymLink()) {
        Transaction t(db);
        claimAccountParam(db, record, recordValue);
        t.commit();
        r.outcome = SalePriceTakeOver::Outcome::NoFile;
        return r;
    }
    IniFile ini;
    // A directory or a failed load is reported as unreadable and nothing is claimed, so the next
    // opening tries again.
    if (!info.isFile() || !ini.load(path)) {
        r.outcome = SalePriceTakeOver::Outcome::Unreadable;
        return r;
    }

    LookupLists &lists = s.lists();
    Transaction t(db);
    // If the claim fails, r is returned as initialised, with zero counts and the transaction
    // uncommitted.
    if (!claimAccountParam(db, record, recordValue))
        return r;
    // A price the account set remembers already came from a sale saved since, or from another
    // computer's file: it stays.
    Query insert(db, QStringLiteral("insert into t_saleprice(customer,goods,price) values(:customer,:goods,:price) "
                                    "on conflict(customer,goods) do nothing"));
    for (const QString &customer : ini.sections()) {
        const QString customerId = lists.customers.idOfName(customer);
        for (const QString &goods : ini.keys(customer)) {
            const QString goodsId = lists.goods.idOfName(goods);
            bool isNumber = false;
            const double price = parseNumber(ini.value(customer, goods).trimmed(), &isNumber);
            // An unknown customer or goods name, or a price that is not a number, is counted as
            // skipped.
            if (customerId.isEmpty() || goodsId.isEmpty() || !isNumber) {
                ++r.skipped;
                continue;
            }
            insert.bind(QStringLiteral("customer"), customerId)
                .bind(QStringLiteral("goods"), goodsId)
                .bind(QStringLiteral("price"), price)
                .exec();
            // The conflict clause inserts no row when a price already exists, and that entry is
            // counted as kept.
            if (insert.numRowsAffected() > 0)
                ++r.takenOver;
            else
                ++r.kept;
        }
    }
    // The claim and the inserted prices are committed together.
    t.commit();
    r.outcome = SalePriceTakeOver::Outcome::TakenOver;
    return r;
}

} // namespace velmora
