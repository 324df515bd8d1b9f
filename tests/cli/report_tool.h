#pragma once

// A program folder with one account set holding the report fixture's three months of business,
// reached through the built velmora-cli.

#include "test_support.h"

#include "../reports/report_fixture.h"

#include "data/server_admin.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace velmora::test {

inline QAtomicInt reportCodeCounter;

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QString err;
};

// A program folder with one account set holding the report fixture's three months of business.
class ReportTool
{
public:
    ReportTool()
    {
        m_appDir = m_dir.path() + QLatin1Char('/');
        m_code = QStringLiteral("vclirep_%1_%2").arg(QCoreApplication::applicationPid()).arg(reportCodeCounter.fetchAndAddRelaxed(1));
        if (onPostgres()) {
            const ConnectionSettings server = postgresServer();
            QString source = server.host;
            if (server.port > 0)
                source += QLatin1Char(':') + QString::number(server.port);
            QFile f(m_appDir + QStringLiteral("config.ini"));
            if (f.open(QIODevice::WriteOnly))
                f.write(QStringLiteral("[DataSource]\r\nNet=1\r\nuserid=%1\r\ndatasource=%2\r\n").arg(server.user, source).toUtf8());
            dropPostgresDatabase(server, m_code);
        }
        const ToolRun created = run({QStringLiteral("account"), QStringLiteral("create"), m_code, QStringLiteral("报表")});
        if (created.exitCode != 0)
            qFatal("account create failed: %s", qPrintable(created.err));
        ConnectionSettings s = onPostgres() ? postgresServer() : ConnectionSettings::sqlite(m_appDir + QStringLiteral("data/") + m_code + QStringLiteral(".db"));
        if (onPostgres())
            s.database = m_code;
        Database db;
        db.open(s);
        ReportFixture(db).business();
    }
    ~ReportTool()
    {
        if (onPostgres()) {
            try {
                dropPostgresDatabase(postgresServer(), m_code);
            } catch (...) {
            }
        }
    }

    QString path(const QString &file) const { return m_appDir + file; }

    ToolRun run(const QStringList &args) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("VELMORA_HOME"));
        env.insert(QStringLiteral("VELMORA_TODAY"), QStringLiteral("2026-02-20"));
        p.setProcessEnvironment(env);
        QStringList all{QStringLiteral("--dir"), m_appDir};
        if (args.value(0) != QLatin1String("account"))
            all << QStringLiteral("--account") << m_code;
        p.start(QStringLiteral(VELMORA_CLI_PATH), all + args);
        ToolRun r;
        if (!p.waitForFinished(120000))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

private:
    QTemporaryDir m_dir;
    QString m_appDir;
    QString m_code;
};

} // namespace velmora::test
