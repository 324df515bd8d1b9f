#pragma once

// Running the built velmora-cli from a test (the cli test folder defines VELMORA_CLI_PATH).

#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

#ifndef VELMORA_CLI_PATH
#error "cli_tool.h is for the tests that run the built velmora-cli"
#endif

namespace velmora::test {

struct ToolRun
{
    bool crashed = false; // killed or crashed: no exit code
    int exitCode = -1;    // -1 also when the run did not end within two minutes
    QString out;
    QString err;
};

// Runs the tool with the arguments, without VELMORA_HOME (the folder comes from --dir) and with the
// extra environment values; `input` is its standard input, which then ends.
inline ToolRun runTool(const QStringList &args, const QHash<QString, QString> &environment = {}, const QByteArray &input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VELMORA_HOME"));
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_CLI_PATH), args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    ToolRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace velmora::test
