// Lookup-list benchmark: loading 20,000 goods names (pinyin order and search keys included) and
// answering typed text in a pick list over them.
//
//   velmora-bench-lookup [--engine sqlite|pg] [--host H --port P --user U] [--names 20000] [--runs 5]
//
// SQLite uses a throwaway file; PostgreSQL a throwaway database on the given server, dropped at the end.

#include "app/session.h"
#include "data/database.h"
#include "data/lookup_lists.h"
#include "data/pinyin.h"
#include "data/schema.h"
#include "data/server_admin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>

using namespace velmora;

namespace {

// Times loading the lookup lists, the pinyin-ordered goods query, search-key computation and
// pick-list searches over generated goods names. main creates a throwaway SQLite file or
// PostgreSQL database, builds the schema, inserts the names from goodsNames in one transaction and
// runs analyze. It then repeats each timing runs times, with Stopwatch recording wall time and
// thread CPU time. Results are medians, and resident memory is read from /proc/self/status. A
// PostgreSQL database is dropped at the end, after an error too.
QTextStream out(stdout);

const char *const kBrands[] = {"得力",   "晨光",   "齐心",   "真彩",   "白雪", "英雄",   "三菱",   "斑马",   "百乐",   "国誉",
                               "长城",   "金龙鱼", "鲁花",   "福临门", "海天", "李锦记", "蒙牛",   "伊利",   "光明",   "农夫山泉",
                               "康师傅", "统一",   "娃哈哈", "雀巢",   "立白", "蓝月亮", "舒肤佳", "佳洁士", "高露洁", "中华"};
const char *const kProducts[] = {"笔记本", "中性笔", "圆珠笔", "铅笔",   "橡皮",   "文件夹", "订书机", "回形针", "胶水",   "剪刀",
                                 "计算器", "打印纸", "复印纸", "便利贴", "荧光笔", "白板笔", "档案盒", "润滑油", "食用油", "酱油",
                                 "牛奶",   "矿泉水", "方便面", "洗衣液", "香皂",   "牙膏",   "毛巾",   "纸巾",   "垃圾袋", "电池",
                                 "插线板", "灯泡",   "鼠标",   "键盘",   "U盘",    "数据线", "充电器", "耳机",   "安全帽", "手套"};
const char *const kVariants[] = {"大号", "小号",       "中号",       "红色",   "蓝色",   "黑色",   " 500ml", " 1L",    " A4",
                                 " A5",  "（10支装）", "（12个装）", "家庭装", "经济装", "礼盒装", "加厚",   "-行业版"};

// Builds each name as brand + product + variant, with the brand changing fastest, then the
// product, then the variant, and stops at count. The lists give 30 × 40 × 17 = 20,400 names, so a
// larger count returns only those. Example: the 1,201st name (index 1200 = 30 × 40) is the first
// brand and product with the second variant.
QStringList goodsNames(int count)
{
    QStringList names;
    for (const char *variant : kVariants) {
        for (const char *product : kProducts) {
            for (const char *brand : kBrands) {
                // The check comes before the append, so a count of 0 gives an empty list. A
                // negative count never matches and yields all 20,400 names.
                if (names.size() == count)
                    return names;
                names << QString::fromUtf8(brand) + QString::fromUtf8(product) + QString::fromUtf8(variant);
            }
        }
    }
    return names;
}

// Wall-clock and this thread's CPU time, in milliseconds: on a machine shared with other work the
// CPU time shows what the program itself spends.
class Stopwatch
{
public:
    // Construction starts both clocks, so a Stopwatch measures from the line that creates it.
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = cpuNow();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNow() - m_cpu) * 1e3; }

private:
    // Thread CPU time leaves out work done elsewhere, such as in a separate PostgreSQL server
    // process.
    static double cpuNow()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }
    QElapsedTimer m_wall;
    double m_cpu = 0;
};

// Takes the upper middle of a sorted copy, so even sizes are not averaged. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Returns the VmRSS value, which /proc reports in kB. It returns 0 when the file cannot be opened
// or the line is absent.
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addHelpOption();
    p.addOption({QStringLiteral("engine"), QStringLiteral("sqlite or pg"), QStringLiteral("engine"), QStringLiteral("sqlite")});
    p.addOption({QStringLiteral("host"), QStringLiteral("PostgreSQL host or socket folder"), QStringLiteral("host")});
    p.addOption({QStringLiteral("port"), QStringLiteral("PostgreSQL port"), QStringLiteral("port"), QStringLiteral("5432")});
    p.addOption({QStringLiteral("user"), QStringLiteral("PostgreSQL user"), QStringLiteral("user"), QStringLiteral("postgres")});
    p.addOption({QStringLiteral("names"), QStringLiteral("number of goods names"), QStringLiteral("n"), QStringLiteral("20000")});
    p.addOption({QStringLiteral("runs"), QStringLiteral("repetitions of each timing"), QStringLiteral("n"), QStringLiteral("5")});
    p.process(app);
    const int count = p.value(QStringLiteral("names")).toInt();
    // runs below 1, or non-numeric text that toInt turns into 0, become 1.
    const int runs = std::max(1, p.value(QStringLiteral("runs")).toInt());

    SessionScope scope;
    Session &s = scope.get();
    QTemporaryDir dir;
    ConnectionSettings settings;
    QString pgName;
    if (p.value(QStringLiteral("engine")) == QLatin1String("pg")) {
        settings.engine = Engine::Postgres;
        settings.host = p.value(QStringLiteral("host"));
        settings.port = p.value(QStringLiteral("port")).toInt();
        settings.user = p.value(QStringLiteral("user"));
        // The process id in the name keeps concurrent runs apart. A leftover database of the same
        // name is dropped before the new one is created.
        pgName = QStringLiteral("velmora_bench_lookup_%1").arg(QCoreApplication::applicationPid());
        dropPostgresDatabase(settings, pgName);
        createPostgresDatabase(settings, pgName);
        settings.database = pgName;
    } else {
        // The SQLite file lives in the QTemporaryDir and is removed when dir is destroyed at the
        // end of main.
        settings = ConnectionSettings::sqlite(dir.filePath(QStringLiteral("bench.db")));
    }
    int status = 0;
    try {
        s.AdoConn.open(settings);
        createSchema(s.AdoConn);
        const QStringList names = goodsNames(count);
        {
            Transaction t(s.AdoConn);
            // One prepared statement inside one transaction inserts every name. Ids are GB260101
            // followed by the 1-based index padded to five digits, so i = 41 gives GB26010100042.
            Query q(s.AdoConn, QStringLiteral("insert into t_basedata(billtype,id,name) values(1005,:id,:name)"));
            for (int i = 0; i < names.size(); ++i)
                q.bind(QStringLiteral("id"), QStringLiteral("GB260101%1").arg(i + 1, 5, 10, QLatin1Char('0')))
                    .bind(QStringLiteral("name"), names[i])
                    .exec();
            t.commit();
        }
        // SQLite analyzes the whole file, while PostgreSQL analyzes only t_basedata, the one table
        // filled here.
        s.AdoConn.exec(s.AdoConn.engine() == Engine::Sqlite ? QStringLiteral("analyze") : QStringLiteral("analyze t_basedata"));

        QList<double> loadAll, loadAllCpu, query, queryCpu, keys, keysCpu;
        for (int r = 0; r < runs; ++r) {
            Stopwatch t;
            // The whole list load is timed first. The next two timings run the pinyin-ordered
            // goods query and the search keys on their own.
            s.lists().LoadLookupLists(s.AdoConn);
            loadAll << t.wallMs();
            loadAllCpu << t.cpuMs();

            t.restart();
            Query q(s.AdoConn, QStringLiteral("select id,name from t_basedata where billtype=1005 order by name collate pinyin"));
            q.setForwardOnly(true);
            q.exec();
            QStringList sorted;
            while (q.next())
                sorted << q.value(1).toString();
            query << t.wallMs();
            queryCpu << t.cpuMs();

            t.restart();
            // keyChars * 2 / 1024 counts two bytes per UTF-16 QChar.
            qsizetype keyChars = 0;
            for (const QString &n : std::as_const(sorted))
                keyChars += pinyin::searchKeys(n).text.size();
            keys << t.wallMs();
            keysCpu << t.cpuMs();
            // The key size is printed only once, from the first run.
            if (r == 0)
                out << "search keys: " << keyChars << " characters (" << keyChars * 2 / 1024 << " KiB of text)\n";
        }
        const LookupList &goods = s.lists().goods;
        out << "engine " << (pgName.isEmpty() ? "sqlite" : "pg") << ", " << goods.Count() << " goods names, median of " << runs
            << " runs, wall-clock ms (CPU ms of this process)\n";
        auto line = [](const char *what, const QList<double> &wall, const QList<double> &cpu) {
            out << QStringLiteral("  %1 %2 (%3)\n")
                       .arg(QString::fromUtf8(what), -36)
                       .arg(median(wall), 7, 'f', 1)
                       .arg(median(cpu), 0, 'f', 1);
        };
        line("open (nine lists, keys included):", loadAll, loadAllCpu);
        line("goods query in pinyin order alone:", query, queryCpu);
        line("search keys of every name alone:", keys, keysCpu);
        out << QStringLiteral("  resident memory with the lists:    %1 MiB\n").arg(double(residentKb()) / 1024, 0, 'f', 1);

        out << "  pick-list search over all goods (median of 20, all matches):\n";
        // Each typed string is searched 20 times, and its median wall and CPU times are printed.
        for (const char *typed : {"b", "bjb", "bijiben", "cc", "changcheng", "zhangcheng", "dlbjb", "a4", "500ml", "笔记", "xyz"}) {
            QList<double> times;
            QList<double> cpu;
            int hits = 0;
            for (int r = 0; r < 20; ++r) {
                Stopwatch t;
                // hits is overwritten by each repeat and printed from the last one.
                hits = int(goods.search(QString::fromUtf8(typed), 0).size());
                times << t.wallMs();
                cpu << t.cpuMs();
            }
            out << QStringLiteral("    %1 %2 (%3) ms, %4 matches\n")
                       .arg(QString::fromUtf8(typed), -12)
                       .arg(median(times), 6, 'f', 2)
                       .arg(median(cpu), 0, 'f', 2)
                       .arg(hits);
        }
    } catch (const std::exception &e) {
        out << "error: " << e.what() << "\n";
        status = 1;
    }
    out.flush();
    // The connection is closed first because PostgreSQL will not drop a database that still has
    // open connections. Clearing settings.database keeps the drop from connecting to the database
    // being dropped. Errors are swallowed so cleanup cannot change the status.
    s.AdoConn.close();
    if (!pgName.isEmpty()) {
        try {
            settings.database.clear();
            dropPostgresDatabase(settings, pgName);
        } catch (...) {
        }
    }
    return status;
}
