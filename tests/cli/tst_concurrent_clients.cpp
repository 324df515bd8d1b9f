// Several velmora-cli processes import bills into one account set at the same moment: every bill is
// stored once under its own number, new names are stored once, stock is exactly the sum of the lines,
// and the check finds nothing. VELMORA_CONCURRENT_CLIENTS and VELMORA_CONCURRENT_BILLS scale the run
// up (bench/concurrent_clients.sh runs the full counts).

#include "test_support.h"

#include "data/server_admin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Reads a positive integer from the environment. Unset, non-numeric, zero or negative values give
// fallback, so VELMORA_CONCURRENT_CLIENTS=0 still runs 4 clients.
int setting(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Six goods, of which each bill takes three, so every client's file names most goods and the
// clients create them at the same time.
const QStringList Goods{QStringLiteral("螺丝"), QStringLiteral("螺母"), QStringLiteral("垫片"),
                        QStringLiteral("铆钉"), QStringLiteral("弹簧"), QStringLiteral("轴承")};

// One client's file: purchases and sales of three of the six goods each, in a random order of lines,
// all naming the same new partners, warehouses and handler; each bill carries its own reference, and
// every client's file ends with the same shared bill (stored once, whoever is first).
QByteArray clientFile(int client, int bills)
{
    // Seeded by the client number, so each client's file is the same on every run and differs from
    // the other clients'.
    QRandomGenerator random(quint32(1000 + client));
    QByteArray out("{\"documents\":[\n");
    // b runs up to bills inclusive: b = bills is the shared bill, so 25 bills give 26 documents
    // per file.
    for (int b = 0; b <= bills; ++b) {
        const bool shared = b == bills;
        // b = 2, 5, 8 and so on are sales; all other bills, the shared one included, are
        // purchases.
        const bool sale = !shared && b % 3 == 2;
        QStringList goods = Goods;
        // Fisher-Yates shuffle of the six goods; the first three become the lines.
        for (int i = goods.size() - 1; i > 0; --i)
            goods.swapItemsAt(i, int(random.bounded(i + 1)));
        QStringList lines;
        // Line quantities are 1, 2 and 3, and the lines alternate between the two warehouses.
        for (int l = 0; l < 3; ++l) {
            lines << QStringLiteral("{\"goods\":\"%1\",\"unit\":\"个\",\"qty\":%2,\"price\":%3,\"warehouse\":\"%4\"}")
                         .arg(goods[l])
                         .arg(1 + l)
                         .arg(sale ? QStringLiteral("3.5") : QStringLiteral("2.25"))
                         .arg(l % 2 ? QStringLiteral("二号库") : QStringLiteral("一号库"));
        }
        // References are unique per client and bill; only the shared bill has the same reference
        // in every file.
        const QString ref = shared ? QStringLiteral("shared") : QStringLiteral("c%1-%2").arg(client).arg(b);
        // The shared bill comes last and gets no trailing comma, which keeps the JSON array valid.
        out += QStringLiteral(
                   "{\"ref\":\"%1\",\"kind\":%2,\"date\":\"2026-03-10\",\"partner\":\"%3\",\"handler\":\"张三\",\"lines\":[%4]}%5\n")
                   .arg(ref)
                   .arg(sale ? 2002 : 2001)
                   .arg(sale ? QStringLiteral("西城商店") : QStringLiteral("东方五金"))
                   .arg(lines.join(QLatin1Char(',')))
                   .arg(shared ? QString() : QStringLiteral(","))
                   .toUtf8();
    }
    return out + "]}\n";
}

} // namespace

class TestConcurrentClients : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clientsImportingAtOnceLoseNothing()
    {
        const int clients = setting("VELMORA_CONCURRENT_CLIENTS", 4);
        const int bills = setting("VELMORA_CONCURRENT_BILLS", 25);
        QTemporaryDir dir;
        const QString appDir = dir.path() + QLatin1Char('/');
        // The account code carries this test's process id, so concurrent runs of the test use
        // separate databases.
        const QString code = QStringLiteral("vconc_%1").arg(QCoreApplication::applicationPid());
        ConnectionSettings settings;
        // On PostgreSQL, config.ini points the tool at the server and any database left from an
        // earlier run with this name is dropped first; otherwise an SQLite file under data/ is
        // used.
        if (onPostgres()) {
            settings = postgresServer();
            QString source = settings.host;
            if (settings.port > 0)
                source += QLatin1Char(':') + QString::number(settings.port);
            QFile f(appDir + QStringLiteral("config.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[DataSource]\r\nNet=1\r\nuserid=%1\r\ndatasource=%2\r\n").arg(settings.user, source).toUtf8());
            dropPostgresDatabase(settings, code);
            settings.database = code;
        } else {
            settings = ConnectionSettings::sqlite(appDir + QStringLiteral("data/") + code + QStringLiteral(".db"));
        }
        // Starts the tool with --dir set to the temporary folder, without waiting, and returns the
        // QProcess that owns it.
        auto tool = [&](const QStringList &args) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("VELMORA_HOME"));
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(VELMORA_CLI_PATH), QStringList{QStringLiteral("--dir"), appDir} + args);
            return p;
        };
        {
            // The account set is created and finished before any import starts; the scope ends its
            // process once it is done.
            auto create = tool({QStringLiteral("account"), QStringLiteral("create"), code, QStringLiteral("多用户")});
            QVERIFY(create->waitForFinished(120000));
            QCOMPARE(create->exitCode(), 0);
        }
        for (int c = 0; c < clients; ++c) {
            QFile f(appDir + QStringLiteral("client%1.json").arg(c));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(clientFile(c, bills));
        }

        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<QProcess>> running;
        // Every import starts before any is waited on, so all of them run at the same time.
        for (int c = 0; c < clients; ++c)
            running.push_back(tool({QStringLiteral("--account"), code, QStringLiteral("import"),
                                    appDir + QStringLiteral("client%1.json").arg(c), QStringLiteral("--yes")}));
        QStringList printed;
        QString sharedId;
        for (int c = 0; c < clients; ++c) {
            QProcess &p = *running[size_t(c)];
            // Each client gets up to 30 minutes, to allow for the scaled-up counts.
            QVERIFY(p.waitForFinished(30 * 60 * 1000));
            const QString out = QString::fromUtf8(p.readAllStandardOutput());
            const QString err = QString::fromUtf8(p.readAllStandardError());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
            // Each client prints one stored number per bill, the shared bill last, so bills + 1
            // lines.
            QStringList ids = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QCOMPARE(ids.size(), bills + 1);
            // Every client reports the shared bill under the one number it was stored as.
            if (sharedId.isEmpty())
                sharedId = ids.last();
            QCOMPARE(ids.takeLast(), sharedId);
            printed << ids;
        }
        qInfo("%d clients x %d bills in %.1f s", clients, bills, timer.elapsed() / 1000.0);

        // Every printed number is stored, once.
        QCOMPARE(QSet<QString>(printed.begin(), printed.end()).size(), clients * bills);
        // The test opens the database itself to check what was stored.
        Database db;
        db.open(settings);
        auto scalar = [&](const QString &sql) {
            Query q(db, sql);
            q.exec();
            return q.next() ? q.value(0) : QVariant();
        };
        // With 4 clients and 25 bills, both counts must be 101: 100 own bills and the shared one
        // once.
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_inout")).toInt(), clients * bills + 1);
        QCOMPARE(scalar(QStringLiteral("select count(distinct id) from t_inout")).toInt(), clients * bills + 1);
        // Three lines per document, so 303 lines for the default counts.
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_inoutd")).toInt(), 3 * (clients * bills + 1));
        // Each printed number must match exactly one stored document.
        for (const QString &id : std::as_const(printed)) {
            Query q(db, QStringLiteral("select count(*) from t_inout where id=:id"));
            q.bind(QStringLiteral("id"), id).exec();
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        // No twin master data: six goods, one unit, two warehouses, two partners, one handler.
        QCOMPARE(
            scalar(QStringLiteral("select count(*) from (select billtype,name from t_basedata group by billtype,name having count(*)>1) t"))
                .toInt(),
            0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_basedata where billtype=1005")).toInt(), Goods.size());
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_basedata where billtype=1007")).toInt(), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_basedata where billtype in (1001,1004,1006,1008)")).toInt(), 4);
        QCOMPARE(scalar(QStringLiteral("select count(*) from t_basedata where billtype=1009")).toInt(), 1);
        // Stock is exactly the sum of the stored lines.
        QCOMPARE(scalar(QStringLiteral("select sum(num) from t_stock")).toDouble(),
                 scalar(QStringLiteral("select sum(case when a.billtype=2002 then -d.num else d.num end) from t_inoutd d "
                                       "join t_inout a on a.id=d.id"))
                     .toDouble());
        db.close();

        // Finally the tool's own check must pass on the result; its standard output is shown on
        // failure.
        auto check = tool({QStringLiteral("--account"), code, QStringLiteral("check")});
        QVERIFY(check->waitForFinished(300000));
        QVERIFY2(check->exitCode() == 0, qPrintable(QString::fromUtf8(check->readAllStandardOutput())));
        // A failed check above returns early, so the PostgreSQL database is dropped here only when
        // every check has passed.
        if (onPostgres())
            dropPostgresDatabase(postgresServer(), code);
    }
};

VELMORA_TEST(TestConcurrentClients)
#include "tst_concurrent_clients.moc"
