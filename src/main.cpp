#include "app/account_dialog.h"
#include "app/account_sets.h"
#include "app/app_dir.h"
#include "app/config.h"
#include "app/main_window.h"
#include "app/message_box_dialog.h"
#include "app/qt_translations.h"
#include "app/root_window.h"
#include "app/session.h"
#include "app/splash_window.h"
#include "app/wait_window.h"
#include "maintenance/account_takeover.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

using namespace velmora;

namespace {

// An error thrown out of an event handler is shown and the program goes on (runShowingErrors).
class SafeApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        return runShowingErrors([&] { return QApplication::notify(receiver, event); });
    }
};

// An installed program started for the first time after the user ran a build or portable copy: offer
// that copy's account sets, once per folder. They are copied and checked; the originals stay.
void offerTakeOvers(const QString &appDir, const QList<TakeOverOffer> &offers)
{
    for (const TakeOverOffer &offer : offers) {
        const bool yes = ShowMessageBox(takeOverQuestion(offer, appDir), MessageKind::YesNo) == 1;
        if (yes) {
            ShowWait(QStringLiteral("正在复制账套，请稍候..."));
            const TakeOverResult result = takeOverAccountSets(appDir, offer);
            HideWait();
            ShowMessageBox(result.text(appDir), result.failed.isEmpty() ? MessageKind::Information : MessageKind::Warning);
        }
        try {
            markTakeOverAnswered(appDir, offer.folder);
        } catch (const UserError &) {
            // config.ini cannot be written: the question comes again next time, which is harmless.
        }
    }
}

} // namespace

// Start-up: splash, the folder of settings and account sets, a default account set on a first start,
// the account-set dialog, the login, then the main window maximised.
int main(int argc, char **argv)
{
    SafeApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora"));
    // The desktop entry the windows belong to (its icon and name in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmora.Velmora"));
    QApplication::setApplicationDisplayName(TMainFrm::applicationTitle());
    applyApplicationLook(app);
    installQtTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(TMainFrm::applicationTitle());
    parser.addHelpOption();
    QApplication::setApplicationVersion(programVersion());
    parser.addVersionOption();
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("数据文件夹：存放 config.ini、账套和报表模板的目录"),
                                       QStringLiteral("DIR"));
    parser.addOption(dirOption);
    parser.process(app);

    // The start-up windows close one after the other before the main window shows: none of them is
    // the last window of the program.
    QApplication::setQuitOnLastWindowClosed(false);
    Tf_splash splash;
    splash.showNow();
    QElapsedTimer splashShown;
    splashShown.start();

    SessionScope scope;
    Session &s = scope.get();
    AppDirChoice where;
    try {
        where = resolveAppDir(parser.value(dirOption));
        s.AppDir = where.dir;
        s.ImeName = ConfigIni(ConfigIni::pathIn(s.AppDir)).ime();
    } catch (const UserError &e) {
        splash.close();
        ShowMessageBox(e.message(), MessageKind::Stop);
        return 1;
    }
    if (where.source == AppDirSource::ProgramFolder) {
        // Remembered for the installed program, which offers to take this folder's account sets over.
        recordProgramFolder(s.AppDir);
    } else if (where.source == AppDirSource::UserData) {
        if (const QList<TakeOverOffer> offers = pendingTakeOvers(s.AppDir); !offers.isEmpty()) {
            splash.hide();
            offerTakeOvers(s.AppDir, offers);
            splash.showNow();
        }
    }
    const AccountSetResult first = ensureDefaultAccountSet(s.AppDir);
    if (!first.ok && !first.message.isEmpty()) {
        splash.close();
        ShowMessageBox(first.message, MessageKind::Stop);
    }

    TMainFrm mainWindow;
    // The splash tells the initial operator and password: leave it up long enough to be read.
    const qint64 remaining = 1500 - splashShown.elapsed();
    if (remaining > 0) {
        QEventLoop wait;
        QTimer::singleShot(int(remaining), &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    splash.close();

    {
        TAccountFrm accounts;
        if (accounts.exec() != TAccountFrm::Entered)
            return 0;
    }
    mainWindow.applyAccountSet();
    if (!mainWindow.runLogin(true))
        return 0;
    // Maximised; the geometry also fills the screen where no window manager maximises.
    if (QScreen *screen = QApplication::primaryScreen())
        mainWindow.setGeometry(screen->availableGeometry());
    mainWindow.showMaximized();
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
