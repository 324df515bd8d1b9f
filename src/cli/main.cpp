#include "cli/commands.h"
#include "cli/password_input.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Printing to PDF and PNG needs fonts and painting, and doctor looks at the fonts: Qt Gui, on its
// offscreen platform since the tool shows no window. Every other command runs on Qt Core alone.
bool needsGui(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "print" || arg == "print-calibration" || arg == "doctor" || arg == "labels")
            return true;
        const QByteArray format = arg.startsWith("--format=")         ? arg.mid(9)
                                  : arg == "--format" && i + 1 < argc ? QByteArray(argv[i + 1])
                                                                      : QByteArray();
        if (format == "pdf" || format == "png")
            return true;
    }
    return false;
}

// Qt Gui wants a private runtime folder and warns on every run when a script or cron job starts the
// tool without a login session; give it one of our own so the output stays clean.
void provideRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/velmora-runtime-" + QByteArray::number(getuid());
    ::mkdir(folder.constData(), 0700);
    struct stat st
    {};
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
        ::chmod(folder.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", folder);
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        provideRuntimeFolder();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // Read: from now on the process list shows no password given on the command line.
    velmora::cli::hidePasswordArguments(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return velmora::cli::runCommandLine(arguments, out, err);
}
