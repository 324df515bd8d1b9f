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
    EnvScope(const char *name, const QString &value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }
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
    void chosenFolder_data()
    {
        QTest::addColumn<bool>("withOption");
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<bool>("programWritable");
        QTest::addColumn<QString>("expected"); // which of the candidate folders wins
        QTest::newRow("option beats everything") << true << true << true << QStringLiteral("option");
        QTest::newRow("VELMORA_HOME beats the program folder") << false << true << true << QStringLiteral("home");
        QTest::newRow("writable program folder") << false << false << true << QStringLiteral("program");
        QTest::newRow("read-only program folder") << false << false << false << QStringLiteral("user");
        QTest::newRow("option even beside a read-only program") << true << false << false << QStringLiteral("option");
    }

    void chosenFolder()
    {
        QFETCH(bool, withOption);
        QFETCH(bool, withHome);
        QFETCH(bool, programWritable);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString base = root.path() + QLatin1Char('/');
        QMap<QString, QString> folders{{QStringLiteral("option"), base + QStringLiteral("opt")},
                                       {QStringLiteral("home"), base + QStringLiteral("home")},
                                       {QStringLiteral("program"), base + QStringLiteral("prog")},
                                       {QStringLiteral("user"), base + QStringLiteral("xdg/") + QCoreApplication::applicationName()}};
        QDir().mkpath(folders[QStringLiteral("program")]);
        // A "folder" below a plain file can never be written to, whoever runs the test.
        QFile blocker(base + QStringLiteral("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString program = programWritable ? folders[QStringLiteral("program")] : blocker.fileName() + QStringLiteral("/bin");

        EnvScope home("VELMORA_HOME", withHome ? folders[QStringLiteral("home")] : QString());
        EnvScope xdg("XDG_DATA_HOME", base + QStringLiteral("xdg"));
        const QString dir = computeAppDir(withOption ? folders[QStringLiteral("option")] : QString(), program);

        QCOMPARE(dir, folders[expected] + QLatin1Char('/'));
        QVERIFY(QDir(dir + QStringLiteral("data")).exists());
    }

    void relativeOptionBecomesAbsolute()
    {
        QTemporaryDir root;
        const QString old = QDir::currentPath();
        QDir::setCurrent(root.path());
        const QString dir = computeAppDir(QStringLiteral("sub"), root.path());
        QDir::setCurrent(old);
        QCOMPARE(dir, QDir(root.path()).canonicalPath() + QStringLiteral("/sub/"));
    }

    void unusableFolderIsReported()
    {
        QTemporaryDir root;
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY_THROWS_EXCEPTION(UserError, computeAppDir(blocker.fileName() + QStringLiteral("/below")));
    }
};

VELMORA_TEST(TestAppDir)
#include "tst_app_dir.moc"
