#pragma once

#include "app/config.h"
#include "app/session.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace velmora {

// What the account-set dialog shows while it enters an account set: the first text before the
// connection is made, then one text after each of the nine lookup lists has been loaded.
const QStringList &accountSetProgressTexts();

enum class EnterStatus {
    Entered,
    EmptyCode,         // "不能选择空账套，请新建或选择其他非空账套！"
    Missing,           // "此套帐不存在，请重新选择！"; entriesRemoved tells whether its config.ini entries went
    ServerUnreachable, // the PostgreSQL server did not answer; config.ini is left alone
    NotADatabase,      // the account-set file is not a database; nothing was changed
    InitFailed,        // "初始化失败！": connecting or loading the lists failed
    ConfigUnreadable,  // config.ini is not a settings file; nothing was changed
    Unreadable,        // "没有权限读取…": the file or its folder may not be read (or the disk failed); nothing was changed
};

struct EnterResult
{
    EnterStatus status = EnterStatus::Entered;
    QString message; // the fixed text to show; empty after a successful entry
    QString detail;  // the cause (file, server, engine message) for a second line
    bool entriesRemoved = false;
    // After a successful entry: what the user should be told once (the take-over of an old ph.ini).
    QStringList notices;
    QString warning; // entered, but the user must be told this (a damaged file that refuses writes)
    bool ok() const { return status == EnterStatus::Entered; }
    // message and detail on one line.
    QString fullText() const;
};

using ProgressCallback = std::function<void(const QString &text)>;
// Asked before the entries of an account set that certainly does not exist are removed from
// config.ini: true removes them, false keeps them (the file may be on a disk not yet attached).
using RemovalQuestion = std::function<bool(const QString &question)>;

// Enters the account set listed under code in config.ini (in s.AppDir): checks that it exists (the
// .db file, or the database on the PostgreSQL server when [DataSource] Net=1), connects s.AdoConn,
// loads the lookup lists and fills s.CurrentAccountSet. On any failure the connection is closed, the
// lists are freed and CurrentAccountSet is left as it was. When the account set certainly does not
// exist, its entries are removed after askRemoval agrees (at once when no question is given).
EnterResult enterAccountSet(Session &s, const QString &code, const ProgressCallback &progress = {}, const RemovalQuestion &askRemoval = {});
// The question askRemoval is given, for the missing account set and the cause found.
QString removalQuestionText(const QString &code, const QString &detail);

// Result of the commands that change the list of account sets.
struct AccountSetResult
{
    bool ok = false;
    QString message; // the text to show (success or refusal); empty when nothing happened
    QString code;
};

// 新增: the account set "code" with the display name "name". On a SQLite installation the file
// data/<code>.db is a copy of the template data/kestora.db (made from the schema when missing); with
// [DataSource] Net=1 the database "code" is created on the server with the schema. config.ini gets
// its entries only once the account set exists. Messages: "请输入账套名称！", "已存在同名的账套！",
// "创建账套成功！", or why it failed.
AccountSetResult createAccountSet(const QString &appDir, const QString &code, const QString &name);
// The same, always as a SQLite file.
AccountSetResult createSqliteAccountSet(const QString &appDir, const QString &code, const QString &name);

// 改账套名称: writes the display name (an empty name included).
AccountSetResult renameAccountSet(const QString &appDir, const QString &code, const QString &name);

// 选择: the code an account-set file stands for: its name up to the first ".db"; empty when the
// name holds no ".db".
QString accountCodeOfFile(const QString &filePath);
bool isAccountSetListed(const QString &appDir, const QString &code);
// Lists an existing .db file under its code with the display name. Nothing happens (ok false, empty
// message) when the code is listed already; a file that is not a database is refused.
AccountSetResult addAccountSetFile(const QString &appDir, const QString &filePath, const QString &name);

// 删除: removes [Accounts] code and [Path] code; the database itself is left where it is.
AccountSetResult removeAccountSetEntries(const QString &appDir, const QString &code);

// A first start: when config.ini lists no account set, the SQLite account set "001" named
// "默认账套" is created (or its existing file listed again), so the program goes straight to the
// login. ok with an empty message when there was nothing to do.
AccountSetResult ensureDefaultAccountSet(const QString &appDir);

// The template every new SQLite account set is copied from; made from the schema (with an empty
// T_Pwd) when it is missing. Returns its path; throws DbError or UserError when it cannot be made.
QString ensureTemplate(const QString &appDir);
QString templatePath(const QString &appDir);

// True when the file starts like a SQLite database (an empty file does not).
bool isSqliteDatabaseFile(const QString &path);

} // namespace velmora
