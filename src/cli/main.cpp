#include "cli/commands.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return velmora::cli::runCommandLine(QCoreApplication::arguments().mid(1), out, err);
}
