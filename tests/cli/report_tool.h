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
        Database db;
        db.open(settings());
        ReportFixture(db).business();
    }

    QString path(const QString &file) const { return m_appDir + file; }
    QString code() const { return m_code; }
    QString appDir() const { return m_appDir; }

    ToolRun run(const QStringList &args, const QByteArray &input = {}, const QHash<QString, QString> &environment = {}) const
    {
        QHash<QString, QString> env = environment;
        env.insert(QStringLiteral("VELMORA_TODAY"), QStringLiteral("2026-02-20"));
        return runTool(arguments(args), env, input);
    }

    // The whole command line of a run: the program folder and the account set first.
    QStringList arguments(const QStringList &args) const
    {
        QStringList all{QStringLiteral("--dir"), m_appDir};
        if (args.value(0) != QLatin1String("account"))
            all << QStringLiteral("--account") << m_code;
        return all + args;
    }

    // Runs statements on the account set, as another client would.
    void exec(const QStringList &statements) const
    {
        Database db;
        db.open(settings());
        for (const QString &sql : statements)
            db.exec(sql);
    }
    QVariant scalar(const QString &sql) const
    {
        Database db;
        db.open(settings());
        Query q(db, sql);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

private:
    ConnectionSettings settings() const
    {
        ConnectionSettings s = onPostgres()
                                   ? postgresServer()
                                   : ConnectionSettings::sqlite(m_appDir + QStringLiteral("data/") + m_code + QStringLiteral(".db"));
        if (onPostgres())
            s.database = m_code;
        return s;
    }

    QTemporaryDir m_dir;
    QString m_appDir;
    TestCodes m_codes{QStringLiteral("vclirep")};
    QString m_code;
};

} // namespace velmora::test
