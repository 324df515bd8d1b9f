#include "cli/commands.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>

namespace {

// Printing to PDF and PNG needs fonts and painting: Qt Gui, on its offscreen platform since the tool
// shows no window. Every other command runs on Qt Core alone.
bool printsPages(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "print")
            return true;
        const QByteArray format = arg.startsWith("--format=") ? arg.mid(9) : arg == "--format" && i + 1 < argc ? QByteArray(argv[i + 1]) : QByteArray();
        if (format == "pdf" || format == "png")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (printsPages(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return velmora::cli::runCommandLine(QCoreApplication::arguments().mid(1), out, err);
}
