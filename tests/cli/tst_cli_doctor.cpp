/*
 * Tests the doctor command and the check functions behind it. doctor() puts an empty temporary
 * folder into one of several states, then runs the tool and expects exactly six lines, each
 * starting with 正常, 注意 or 错误. The exit code must be 1 exactly when a line reports a problem.
 * serverOfTheTests and systemChecks call checkServer, checkFonts, checkTranslations and
 * checkDrivers directly with prepared inputs and compare the returned DoctorLine's finding and
 * text. versionIsTheProjects checks --version against programVersion().
 */
#include "cli_tool.h"
#include "test_support.h"

#include "app/account_sets.h"
#include "app/app_dir.h"
#include "app/config.h"
#include "cli/doctor.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::cli;
using namespace velmora::test;

class TestCliDoctor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The whole command on a data folder in a given state: one line per check, the line of the fault
    // marked [错误] with what it found, exit code 1 exactly when something is wrong.
    void doctor_data()
    {
        // The state names are matched in doctor() to prepare the folder; a state with no matching
        // branch is left empty.
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected"); // a line that must appear; "@" is the data folder
        // No state is prepared: the folder is empty, but it must still be reported as writable.
        QTest::newRow("fresh data folder") << "fresh" << 0 << "[正常] 数据文件夹 @：可以写入";
        // One set created, so the config.ini line must report a count of 1.
        QTest::newRow("an account set") << "account" << 0 << "[正常] config.ini：@config.ini，1 个";
        // config.ini is replaced by bytes that are not a settings file, and the error must point
        // at its first line.
        QTest::newRow("config.ini is not a settings file") << "foreign-config" << 1 << "[错误] config.ini：配置文件 @config.ini 第1行";
        // Set 001 is created and then its data file is deleted, so config.ini lists a set whose
        // file is missing.
        QTest::newRow("listed account set without its file")
            << "missing-file" << 1 << "[错误] config.ini：@config.ini 列出的账套找不到文件：001（";
        // The server is set to port 1 on the local host with user nobody, and the check must
        // report that it cannot connect.
        QTest::newRow("server that does not answer") << "no-server" << 1 << "[错误] 数据库服务器 127.0.0.1:1（用户 nobody）：无法连接";
        // Net=1 is set without any datasource entry.
        QTest::newRow("server without an address")
            << "no-address" << 1 << "[错误] 数据库服务器：config.ini 的 [DataSource] 设了 Net=1 但没有 datasource";
        // A plain file occupies data/backup, so that folder cannot be created or written.
        QTest::newRow("backup folder that cannot be written")
            << "backup-blocked" << 1 << "[错误] 数据文件夹 @：当前用户不能写入 @data/backup/";
    }

    void doctor()
    {
        QFETCH(QString, state);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // Unlike serverOfTheTests, no configureProgramFolder is called: the folder starts empty on
        // every run, pg or not.
        const QString appDir = dir.path() + QLatin1Char('/');
        // Each call replaces config.ini entirely with the given bytes.
        auto writeConfig = [&](const QByteArray &text) {
            QFile f(appDir + QStringLiteral("config.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // Both states need set 001 in config.ini; missing-file then removes its data file.
        if (state == QLatin1String("account") || state == QLatin1String("missing-file"))
            QVERIFY(createSqliteAccountSet(appDir, QStringLiteral("001"), QStringLiteral("默认账套")).ok);
        if (state == QLatin1String("missing-file"))
            QVERIFY(QFile::remove(appDir + QStringLiteral("data/001.db")));
        if (state == QLatin1String("foreign-config"))
            writeConfig(QByteArray("\x7f"
                                   "ELF binary",
                                   11));
        if (state == QLatin1String("no-server"))
            writeConfig("[DataSource]\nNet=1\ndatasource=127.0.0.1:1\nuserid=nobody\n");
        if (state == QLatin1String("no-address"))
            writeConfig("[DataSource]\nNet=1\n");
        // A file where data/backup should be a folder blocks backups, which doctor must find.
        if (state == QLatin1String("backup-blocked")) {
            QVERIFY(QDir().mkpath(appDir + QStringLiteral("data")));
            QFile blocker(appDir + QStringLiteral("data/backup"));
            // Opening for writing creates the empty file, which is closed when blocker goes out of
            // scope.
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const ToolRun r = runTool({QStringLiteral("--dir"), appDir, QStringLiteral("doctor")});
        // doctor writes everything to stdout, even when a check fails.
        QCOMPARE(r.err, QString());
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The number of checks is the same in every state.
        QCOMPARE(lines.size(), 6);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(QStringLiteral("[正常] ")) || line.startsWith(QStringLiteral("[注意] "))
                         || line.startsWith(QStringLiteral("[错误] ")),
                     qPrintable(line));
        // "@" becomes the folder in native form. On Windows "@data/backup/" becomes the folder
        // with backslashes followed by "data/backup/", so the tool must print the path that way.
        expected.replace(QLatin1Char('@'), QDir::toNativeSeparators(appDir));
        // startsWith lets each line carry extra detail after the expected part, such as what was
        // found at the first line of config.ini.
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(expected); }), qPrintable(r.out));
        QCOMPARE(r.exitCode, exitCode);
    }

    // On a pg run the server of the tests is checked as a user's would be: reached, with pg_dump found.
    void serverOfTheTests()
    {
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        // Unlike doctor(), this folder is configured like a test folder, so on a pg run it points
        // at the tests' server.
        configureProgramFolder(appDir);
        const DoctorLine line = checkServer(appDir);
        // Both branches expect Ok: with pg the server is reached and pg_dump is named, otherwise
        // the line says no server is used.
        if (onPostgres()) {
            QCOMPARE(line.finding, Finding::Ok);
            QVERIFY2(line.text.contains(QStringLiteral("可以连接")) && line.text.contains(QStringLiteral("pg_dump")),
                     qPrintable(line.text));
        } else {
            QCOMPARE(line.finding, Finding::Ok);
            QVERIFY2(line.text.contains(QStringLiteral("不使用")), qPrintable(line.text));
        }
    }

    // The checks of what the system provides, on given facts.
    void systemChecks_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QStringList>("facts");
        QTest::addColumn<int>("finding");
        QTest::addColumn<QString>("mentions");
        // The finding column holds an int because the Finding values are stored as ints.
        const int okay = int(Finding::Ok), note = int(Finding::Notice), wrong = int(Finding::Problem);
        // A family name containing "CJK" counts as Chinese, and the line names the family that was
        // found.
        QTest::newRow("Noto CJK present") << "fonts" << QStringList{"DejaVu Sans", "Noto Sans CJK SC"} << okay << "Noto Sans CJK SC";
        // A leading "+" marks a family as Chinese even though its name has no "CJK"; only a notice
        // results, pointing to the package to install.
        QTest::newRow("another Chinese font") << "fonts" << QStringList{"DejaVu Sans", "+WenQuanYi Micro Hei"} << note << "fonts-noto-cjk";
        QTest::newRow("no Chinese font") << "fonts" << QStringList{"DejaVu Sans"} << wrong << "fonts-noto-cjk";
        // "@qt" stands for Qt's own translations path, and "@empty" for an empty temporary folder.
        QTest::newRow("Qt's translations folder") << "translations" << QStringList{"@qt"} << okay << "qtbase_zh_CN.qm";
        QTest::newRow("folder without translations") << "translations" << QStringList{"@empty"} << wrong << "qt6-translations-l10n";
        // The facts are the names of the available drivers; each missing driver is reported with
        // its package name.
        QTest::newRow("both drivers") << "drivers" << QStringList{"QSQLITE", "QPSQL"} << okay << "QPSQL";
        QTest::newRow("no PostgreSQL driver") << "drivers" << QStringList{"QSQLITE"} << wrong << "libqt6sql6-psql";
        QTest::newRow("no SQLite driver") << "drivers" << QStringList{"QPSQL"} << wrong << "libqt6sql6-sqlite";
    }

    void systemChecks()
    {
        QFETCH(QString, check);
        QFETCH(QStringList, facts);
        QFETCH(int, finding);
        QFETCH(QString, mentions);
        // Created in every row but used only by the "@empty" translations case, so that folder is
        // sure to hold no translations.
        QTemporaryDir empty;
        DoctorLine line;
        if (check == QLatin1String("fonts")) {
            QStringList families, chinese;
            // Every fact goes into families without its "+". For {"DejaVu Sans", "+WenQuanYi Micro
            // Hei"}, families gets both names and chinese gets only "WenQuanYi Micro Hei".
            for (const QString &f : facts) {
                families << QString(f).remove(QLatin1Char('+'));
                if (f.startsWith(QLatin1Char('+')) || f.contains(QStringLiteral("CJK")))
                    chinese << QString(f).remove(QLatin1Char('+'));
            }
            line = checkFonts(families, chinese);
        } else if (check == QLatin1String("translations")) {
            // Only the first fact is read; anything other than "@qt" means the empty folder.
            line = checkTranslations(facts.constFirst() == QLatin1String("@qt") ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                                                                : empty.path());
        } else {
            // The driver facts are passed through unchanged as the list of available drivers.
            line = checkDrivers(facts);
        }
        QCOMPARE(int(line.finding), finding);
        QVERIFY2(line.text.contains(mentions), qPrintable(line.text));
    }

    void versionIsTheProjects()
    {
        // --version needs no --dir, because it runs without a program folder.
        const ToolRun r = runTool({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("velmora-cli %1\n").arg(programVersion()));
        // The version must be three dot-separated numbers, for example 1.4.0.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(programVersion()).hasMatch());
    }
};

VELMORA_TEST(TestCliDoctor)
#include "tst_cli_doctor.moc"
