// Opening an account file that a failing disk, a cut copy or a stray program has damaged. The input
// describes the damage done to one sound account set (made once, with a few documents of every kind):
//   bytes 0–3   the length the file is cut to (little endian; a value past the end keeps it whole)
//   then 4-byte records: a 3-byte offset (little endian, wrapped to the file) and a byte XORed there.
// The damaged file is entered as the desktop program enters it, checked, read and written to. Whatever
// the damage, nothing may crash, and once the quick check has found damage no write may begin.

#include "app/account_sets.h"
#include "app/session.h"
#include "data/database.h"
#include "documents/demo_data.h"
#include "documents/document_import.h"
#include "documents/integrity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <exception>

using namespace velmora;

namespace {

struct SoundAccountSet
{
    QTemporaryDir dir;
    QString appDir;
    QString dbFile;
    QByteArray bytes;

    SoundAccountSet()
    {
        appDir = dir.path() + QLatin1Char('/');
        if (!createSqliteAccountSet(appDir, QStringLiteral("001"), QStringLiteral("默认账套")).ok)
            __builtin_trap();
        dbFile = appDir + QStringLiteral("data/001.db");
        {
            SessionScope scope;
            Session &s = scope.get();
            s.AppDir = appDir;
            if (!enterAccountSet(s, QStringLiteral("001")).ok())
                __builtin_trap();
            PlanScale scale;
            scale.goods = 25;
            scale.suppliers = 4;
            scale.customers = 6;
            scale.warehouses = 2;
            scale.handlers = 2;
            scale.categories = 3;
            scale.goodsDocuments = 40;
            scale.moneyDocuments = 8;
            fillPlannedAccountSet(s, scale);
            s.AdoConn.exec(QStringLiteral("pragma wal_checkpoint(truncate)"));
            s.AdoConn.close();
        }
        QFile f(dbFile);
        if (!f.open(QIODevice::ReadOnly))
            __builtin_trap();
        bytes = f.readAll();
    }
};

QByteArray damaged(const QByteArray &sound, const uint8_t *data, size_t size)
{
    QByteArray out = sound;
    if (size < 4)
        return out;
    const quint32 cut = quint32(data[0]) | quint32(data[1]) << 8 | quint32(data[2]) << 16 | quint32(data[3]) << 24;
    if (cut < quint32(out.size()))
        out.truncate(qsizetype(cut));
    if (out.isEmpty())
        return out;
    for (size_t i = 4; i + 4 <= size; i += 4) {
        const quint32 offset = quint32(data[i]) | quint32(data[i + 1]) << 8 | quint32(data[i + 2]) << 16;
        out[qsizetype(offset % quint32(out.size()))] ^= char(data[i + 3]);
    }
    return out;
}

Document sale()
{
    Document d;
    d.code = 2001;
    d.date = QDate(2026, 3, 10);
    d.partner = QStringLiteral("修复测试供货商");
    d.handler = QStringLiteral("张三");
    DocumentLine l;
    l.goods = QStringLiteral("修复测试货品");
    l.unit = QStringLiteral("个");
    l.quantity = QStringLiteral("2");
    l.unitPrice = QStringLiteral("3.5");
    l.warehouse = QStringLiteral("一号库");
    d.lines << l;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "fuzz_account_file";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    static SoundAccountSet sound;

    for (const char *suffix : {"-wal", "-shm", ".damaged"})
        QFile::remove(sound.dbFile + QLatin1String(suffix));
    {
        QFile f(sound.dbFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(damaged(sound.bytes, data, size));
    }

    SessionScope scope;
    Session &s = scope.get();
    s.AppDir = sound.appDir;
    const EnterResult entered = enterAccountSet(s, QStringLiteral("001"));
    if (!entered.ok()) {
        if (entered.message.isEmpty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    try {
        checkAccountSet(s.AdoConn);
    } catch (const std::exception &) {
        // The check may itself trip over the damage; it must say so, not crash.
    }
    const bool damageFound = !s.AdoConn.quickCheck().isEmpty();
    if (damageFound != s.AdoConn.isDamaged())
        __builtin_trap();
    const qint64 sizeBefore = QFile(sound.dbFile).size() + QFile(sound.dbFile + QStringLiteral("-wal")).size();
    Document doc = sale();
    try {
        const ImportResult saved = importDocument(s, doc, true);
        if (damageFound && saved.ok)
            __builtin_trap(); // a file known to be damaged took a write
    } catch (const std::exception &) {
        // Refused with a message: what a damaged file must answer.
    }
    if (damageFound) {
        const qint64 sizeAfter = QFile(sound.dbFile).size() + QFile(sound.dbFile + QStringLiteral("-wal")).size();
        if (sizeAfter > sizeBefore)
            __builtin_trap();
    }
    s.AdoConn.close();
    return 0;
}
