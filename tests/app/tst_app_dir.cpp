/*
 * Tests how the program chooses its data folder, using resolveAppDir, computeAppDir and
 * isInstalledProgramDir on real folder trees built inside a temporary directory for each case. The
 * table rows set the order of precedence: an explicit option wins, then VELMORA_HOME, then the
 * user data folder under XDG_DATA_HOME for an installed program, and otherwise the program's own
 * folder. EnvScope sets or clears each environment variable for one test row and restores it
 * afterwards, so rows cannot leak settings into each other or pick up the runner's own
 * environment. The remaining tests check that unusable folders throw UserError and that a relative
 * option becomes an absolute, canonical path.
 */
#include "test_support.h"

#include "app/app_dir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class EnvScope
{
public:
    // Records whether the variable was set before changing it; m_had is kept apart from m_old
    // because qgetenv gives an empty array both for an unset variable and for one set to an empty
    // value. A null QString clears the variable, while an empty but non-null one sets it to empty.
    EnvScope(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
    // Restores the earlier state using m_had, so a variable that did not exist is removed again
    // rather than left behind as an empty value.
    ~EnvScope()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

class TestAppDir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Which folder wins, on real folders: an installed program is recognised by where it sits, never by
    // whether its folder can be written (these test folders are all writable).
    void chosenFolder_data()
    {
        QTest::addColumn<bool>("withOption");
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<QString>("program");  // installed, build, portable, bare-bin
        QTest::addColumn<QString>("expected"); // which of the candidate folders wins
        QTest::addColumn<int>("source");
        // The enum values are turned into ints so that the table column and the comparison at the
        // end both use a plain type.
        const int option = int(AppDirSource::Option), home = int(AppDirSource::Environment), user = int(AppDirSource::UserData),
                  program = int(AppDirSource::ProgramFolder);
        QTest::newRow("option beats everything") << true << true << "installed"
                                                 << "option" << option;
        QTest::newRow("VELMORA_HOME beats an installation") << false << true << "installed"
                                                            << "home" << home;
        QTest::newRow("VELMORA_HOME beats a build folder") << false << true << "build"
                                                           << "home" << home;
        QTest::newRow("installed program, writable folder") << false << false << "installed"
                                                            << "user" << user;
        QTest::newRow("build folder") << false << false << "build"
                                      << "program" << program;
        QTest::newRow("portable folder") << false << false << "portable"
                                         << "program" << program;
        QTest::newRow("a bin folder without the installed files") << false << false << "bare-bin"
                                                                  << "program" << program;
        QTest::newRow("option beside a build folder") << true << false << "build"
                                                      << "option" << option;
    }

    void chosenFolder()
    {
        QFETCH(bool, withOption);
        QFETCH(bool, withHome);
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QFETCH(int, source);
        QTemporaryDir root;
        const QString base = root.path() + QLatin1Char('/');
        // Every layout is created on disk in each row, not only the one under test, so the chosen
        // folder must be told apart by its position in the tree.
        const QMap<QString, QString> programs{{QStringLiteral("installed"), base + QStringLiteral("prefix/bin")},
                                              {QStringLiteral("build"), base + QStringLiteral("velmora/build/src")},
                                              {QStringLiteral("portable"), base + QStringLiteral("Velmora")},
                                              {QStringLiteral("bare-bin"), base + QStringLiteral("tools/bin")}};
        for (const QString &dir : programs)
            QVERIFY(QDir().mkpath(dir));
        // Creating share/velmora beside prefix/bin is what makes "installed" count as an installed
        // program; the other three layouts have no such folder.
        QVERIFY(QDir().mkpath(base + QStringLiteral("prefix/share/velmora")));
        const QString programDir = programs.value(program);
        // "user" is the folder under the XDG_DATA_HOME value set below; "program" is simply the
        // program folder of this row.
        QMap<QString, QString> folders{{QStringLiteral("option"), base + QStringLiteral("opt")},
                                       {QStringLiteral("home"), base + QStringLiteral("home")},
                                       {QStringLiteral("program"), programDir},
                                       {QStringLiteral("user"), base + QStringLiteral("xdg/velmora")}};

        // When withHome is false, a null QString clears VELMORA_HOME, so a value set in the shell
        // running the tests cannot change which folder wins.
        EnvScope home("VELMORA_HOME", withHome ? folders[QStringLiteral("home")] : QString());
        // XDG_DATA_HOME always points into the temporary tree, so the user data case lands in base
        // + "xdg/velmora" and never in the real home folder.
        EnvScope xdg("XDG_DATA_HOME", base + QStringLiteral("xdg"));
        const AppDirChoice choice = resolveAppDir(withOption ? folders[QStringLiteral("option")] : QString(), programDir);

        // The chosen folder carries a trailing slash; for example, the first row expects base +
        // "opt/".
        QCOMPARE(choice.dir, folders[expected] + QLatin1Char('/'));
        QCOMPARE(int(choice.source), source);
        // Resolving the folder also creates its data subfolder, whichever source won.
        QVERIFY(QDir(choice.dir + QStringLiteral("data")).exists());
        // An installed program leaves its own folder alone.
        if (program == QLatin1String("installed") && expected != QLatin1String("program"))
            QCOMPARE(QDir(programDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // What counts as an installed program: the system's program folders and the bin/ of an installation.
    void installedProgramDir_data()
    {
        QTest::addColumn<QString>("folder"); // "@" stands for the test's own temporary folder
        QTest::addColumn<bool>("installed");
        // System program folders are checked by path alone, so these rows do not depend on the
        // temporary tree; the trailing-slash row shows that the path is normalised before the
        // comparison.
        QTest::newRow("/usr/bin") << "/usr/bin" << true;
        QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
        QTest::newRow("/usr/bin with a trailing slash") << "/usr/bin/" << true;
        QTest::newRow("bin of a prefix holding share/velmora") << "@/prefix/bin" << true;
        QTest::newRow("bin of a prefix without share/velmora") << "@/other/bin" << false;
        QTest::newRow("share/velmora beside a folder not named bin") << "@/prefix/libexec" << false;
        QTest::newRow("build folder") << "@/velmora/build/src" << false;
        QTest::newRow("folder that does not exist") << "@/missing/bin" << false;
        QTest::newRow("/usr (not a program folder)") << "/usr" << false;
    }

    void installedProgramDir()
    {
        QFETCH(QString, folder);
        QFETCH(bool, installed);
        QTemporaryDir root;
        for (const char *dir : {"prefix/bin", "prefix/libexec", "prefix/share/velmora", "other/bin", "velmora/build/src"})
            QVERIFY(QDir().mkpath(root.filePath(QLatin1String(dir))));
        // For example, "@/prefix/bin" becomes the temporary path followed by "/prefix/bin";
        // "@/missing/bin" is never created, so it must be refused.
        folder.replace(QLatin1Char('@'), root.path());
        QCOMPARE(isInstalledProgramDir(folder), installed);
    }

    // A build or portable folder that cannot take the data is reported, not silently swapped for another
    // folder where the user would not find the account sets.
    void unusableProgramFolderIsReported()
    {
        QTemporaryDir root;
        // A regular file stands where a folder would have to be, so nothing below "file/bin" can
        // ever be created.
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // VELMORA_HOME is cleared so that the program folder, and not a folder from the
        // environment, is the one that has to fail.
        EnvScope home("VELMORA_HOME", QString());
        QVERIFY_THROWS_EXCEPTION(UserError, computeAppDir(QString(), blocker.fileName() + QStringLiteral("/bin")));
    }

    void relativeOptionBecomesAbsolute()
    {
        QTemporaryDir root;
        const QString old = QDir::currentPath();
        // The working directory is restored before the comparison because a failing QCOMPARE
        // returns at once and would leave later tests running inside a deleted temporary folder.
        QDir::setCurrent(root.path());
        const QString dir = computeAppDir(QStringLiteral("sub"), root.path());
        QDir::setCurrent(old);
        // The expected value uses the canonical path because the result is compared after symlinks
        // in the temporary path have been resolved, with a trailing slash added.
        QCOMPARE(dir, QDir(root.path()).canonicalPath() + QStringLiteral("/sub/"));
    }

    void unusableFolderIsReported()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Here only the option is given, and it names a folder below a regular file, so it cannot
        // be created.
        QVERIFY_THROWS_EXCEPTION(UserError, computeAppDir(blocker.fileName() + QStringLiteral("/below")));
    }
};

VELMORA_TEST(TestAppDir)
#include "tst_app_dir.moc"
