#pragma once

// A program folder with one account set holding the report fixture's three months of business,
// reached through the built velmora-cli.

#include "cli_tool.h"
#include "test_support.h"

#include "../reports/report_fixture.h"

#include "data/server_admin.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace velmora::test {

// A program folder with one account set holding the report fixture's three months of business.
class ReportTool
{
public:
    ReportTool()
    {
        m_appDir = m_dir.path() + QLatin1Char('/');
        configureProgramFolder(m_appDir);
        m_code = m_codes.next();
        const ToolRun created = run({QStringLiteral("account"), QStringLiteral("create"), m_code, QStringLiteral("报表")});
        if (created.exitCode != 0)
            qFatal("account create failed: %s", qPrintable(created.err));
        ConnectionSettings s = onPostgres()
                                   ? postgresServer()
                                   : ConnectionSettings::sqlite(m_appDir + QStringLiteral("data/") + m_code + QStringLiteral(".db"));
        if (onPostgres())
            s.database = m_code;
        Database db;
        db.open(s);
        ReportFixture(db).business();
    }

    QString path(const QString &file) const { return m_appDir + file; }

    ToolRun run(const QStringList &args) const
    {
        QStringList all{QStringLiteral("--dir"), m_appDir};
        if (args.value(0) != QLatin1String("account"))
            all << QStringLiteral("--account") << m_code;
        return runTool(all + args, {{QStringLiteral("VELMORA_TODAY"), QStringLiteral("2026-02-20")}});
    }

private:
    QTemporaryDir m_dir;
    QString m_appDir;
    TestCodes m_codes{QStringLiteral("vclirep")};
    QString m_code;
};

} // namespace velmora::test
