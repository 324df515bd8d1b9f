/*
 * Runs the command-line actions on a session's account set: importing a JSON file of documents,
 * deleting documents by number, checking the account set for inconsistencies, and building a demo
 * account set filled with planned documents. Each command writes results to out and messages to
 * err, and returns 0 on success or 1 when anything was refused, failed or found. Import reads and
 * checks the whole file before it saves any document.
 */
#include "documents/document_commands.h"

#include "app/account_sets.h"
#include "app/session.h"
#include "data/database.h"
#include "data/recosting.h"
#include "documents/demo_data.h"
#include "documents/document_import.h"
#include "documents/document_logic.h"
#include "documents/integrity.h"
#include "reports/stock_value_check.h"

#include <QFile>
#include <QTextStream>

namespace velmora {

int importCommand(Session &s, const QString &file, bool answerYes, QTextStream &out, QTextStream &err)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err << QStringLiteral("无法读取文件：%1").arg(file) << Qt::endl;
        return 1;
    }
    // Any fault in any document fails the whole file here, so either nothing is imported or every
    // document is tried.
    ParsedDocuments parsed = parseDocumentsJson(f.readAll());
    if (!parsed.error.isEmpty()) {
        err << parsed.error << Qt::endl;
        return 1;
    }
    int refused = 0;
    // Each document is saved on its own, with no shared transaction: a refused document does not
    // stop later ones, and earlier ones stay saved.
    for (int i = 0; i < parsed.documents.size(); ++i) {
        Document &doc = parsed.documents[i];
        const ImportResult r = importDocument(s, doc, answerYes);
        if (r.ok) {
            out << r.id << Qt::endl;
        } else {
            ++refused;
            err << QStringLiteral("第%1张单据未保存：%2").arg(i + 1).arg(r.message) << Qt::endl;
        }
    }
    // Returns 1 if even one document was refused, though the others were saved.
    return refused == 0 ? 0 : 1;
}

int deleteCommand(Session &s, const QStringList &ids, QTextStream &out, QTextStream &err)
{
    if (ids.isEmpty()) {
        err << QStringLiteral("请给出要删除的单据编号") << Qt::endl;
        return 1;
    }
    try {
        // All ids go in one call, and the deleted lines print only if it returns without throwing.
        deleteDocumentsByNumber(s, ids);
    } catch (const UserError &e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    for (const QString &id : ids)
        out << QStringLiteral("已删除 %1").arg(id) << Qt::endl;
    return 0;
}

int checkCommand(Session &s, QTextStream &out, QTextStream &err)
{
    QStringList findings;
    try {
        // The three checks' findings are joined; a DbError in any of them discards the findings
        // gathered so far.
        findings = checkAccountSet(s.AdoConn);
        findings << reports::stockValueMismatches(s.AdoConn);
        findings << costingMismatches(s.AdoConn);
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    for (const QString &f : findings)
        out << f << Qt::endl;
    if (findings.isEmpty())
        out << QStringLiteral("未发现问题") << Qt::endl;
    return findings.isEmpty() ? 0 : 1;
}

int demoCommand(Session &s, const QString &code, QTextStream &out, QTextStream &err)
{
    // The set is named 演示账套 followed by its code, e.g. code 05 gives 演示账套05.
    const AccountSetResult created = createAccountSet(s.AppDir, code, QStringLiteral("演示账套") + code);
    if (!created.ok) {
        err << created.message << Qt::endl;
        return 1;
    }
    const EnterResult entered = enterAccountSet(s, code);
    if (!entered.ok()) {
        err << entered.fullText() << Qt::endl;
        return 1;
    }
    // The saved documents need an operator name, so a session without one uses 超级用户.
    if (s.CurrentOperator.isEmpty())
        s.CurrentOperator = QStringLiteral("超级用户");
    try {
        const int saved = fillPlannedAccountSet(s, PlanScale::demo(), [&](int n) {
            // Progress goes to err at every 200th saved document, e.g. at 200 and 400 of 450.
            if (n % 200 == 0)
                err << QStringLiteral("已保存 %1 张单据").arg(n) << Qt::endl;
        });
        out << QStringLiteral("账套 %1 已建立，共 %2 张单据").arg(code).arg(saved) << Qt::endl;
    } catch (const UserError &e) {
        err << e.message() << Qt::endl;
        return 1;
    } catch (const DbError &e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace velmora
