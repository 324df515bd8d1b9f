/*
 * Keeps the operator table t_pwd and the rights rows keyed by operator name in step. It seeds the
 * super user into an empty table, lists and finds operators, checks logins, adds, renames and
 * deletes operators, and changes passwords. Passwords are stored as hashes, and a plain-text one
 * met at login is replaced by its hash. Changes that touch both t_pwd and t_right run in one
 * transaction; the free functions use the session's database, while LoginCheck and PasswordChange
 * use the Session they were given.
 */
#include "security/operators.h"

#include "app/session.h"
#include "app/text_format.h"
#include "data/database.h"
#include "security/password_hash.h"
#include "security/rights.h"

namespace velmora {

namespace {

// The free functions work on the session's connection; the classes hold their own Session instead.
Database &conn()
{
    return session().AdoConn;
}

std::optional<OperatorRow> findByNumber(Database &db, const QString &userid)
{
    Query q(db, QStringLiteral("select userid, username from t_pwd where userid=:userid"));
    q.bind(QStringLiteral("userid"), userid).exec();
    if (!q.next())
        return std::nullopt;
    return OperatorRow{q.text(QStringLiteral("userid")), q.text(QStringLiteral("username"))};
}

} // namespace

bool EnsureSuperUser(Database &db)
{
    auto empty = [&db] {
        Query count(db, QStringLiteral("select count(*) from t_pwd"));
        count.exec();
        return count.next() && count.value(0).toInt() == 0;
    };
    // Only an empty table needs the write lock, so a login never writes to an account set that has operators.
    if (!empty())
        return false;
    Transaction t(db);
    // Counted again inside the transaction, since another connection may have added an operator
    // between the first count and the lock.
    if (!empty())
        return false;
    Query insert(db, QStringLiteral("insert into t_pwd(userid,username,userpass,prompt) values(:userid,:username,:userpass,:prompt)"));
    // The super user gets number "000", the hash of an empty password and an empty prompt.
    insert.bind(QStringLiteral("userid"), QStringLiteral("000"))
        .bind(QStringLiteral("username"), SuperUserName())
        .bind(QStringLiteral("userpass"), HashPassword(QString()))
        .bind(QStringLiteral("prompt"), QString())
        .exec();
    t.commit();
    return true;
}

bool EnsureSuperUser()
{
    return EnsureSuperUser(conn());
}

// T_Pwd has no key that keeps insertion order on every engine, so lists follow the operator number;
// the super user "000" comes first.
QList<OperatorRow> ListOperators()
{
    QList<OperatorRow> rows;
    Query q(conn(), QStringLiteral("select userid, username from t_pwd order by userid"));
    q.exec();
    while (q.next())
        rows.append({q.text(QStringLiteral("userid")), q.text(QStringLiteral("username"))});
    return rows;
}

QStringList LoginOperatorNames()
{
    // Called first so that even an empty table shows the super user in the list.
    EnsureSuperUser();
    QStringList names;
    for (const OperatorRow &row : ListOperators())
        names << row.username;
    return names;
}

std::optional<OperatorRow> FindOperator(const QString &username)
{
    // Should a name occur twice, the row with the lowest number is taken, as in the login check.
    Query q(conn(), QStringLiteral("select userid, username from t_pwd where username=:username order by userid"));
    q.bind(QStringLiteral("username"), username).exec();
    if (!q.next())
        return std::nullopt;
    return OperatorRow{q.text(QStringLiteral("userid")), q.text(QStringLiteral("username"))};
}

// ---------------------------------------------------------------------------------------------------
// Login

LoginCheck::LoginCheck() : m_session(session()) {}

LoginCheck::LoginCheck(Session &s) : m_session(s) {}

LoginCheck::Result LoginCheck::attempt(const QString &name, const QString &password)
{
    // After UnknownUser or TooManyAttempts every later call returns that same result, so the
    // window cannot go on trying.
    if (m_ended)
        return *m_ended;
    // An empty name is refused before any query and does not count as an attempt.
    if (name.isEmpty())
        return {EmptyName, OperatorText::EmptyName()};

    Database &db = m_session.AdoConn;
    // A caller that did not fill a pick list first (the command-line tool) still finds the super user.
    EnsureSuperUser(db);
    // Exact match on the name as typed; among equal names the lowest number wins.
    Query q(db, QStringLiteral("select username, userpass from t_pwd where username=:username order by userid"));
    q.bind(QStringLiteral("username"), name).exec();
    if (!q.next()) {
        m_ended = Result{UnknownUser, OperatorText::UnknownUser()};
        return *m_ended;
    }
    const QString storedName = q.text(QStringLiteral("username"));
    const QString stored = q.text(QStringLiteral("userpass"));

    if (VerifyPassword(stored, password)) {
        if (!IsPasswordHash(stored)) {
            // A plain-text password from an older account set: keep only its hash from now on.
            QString sql = QStringLiteral("update t_pwd set userpass=:hash where username=:username and (userpass=:old");
            sql += stored.isEmpty() ? QStringLiteral(" or userpass is null)") : QStringLiteral(")");
            // The where clause matches only the plain text read a moment ago, so a password
            // changed in between is not overwritten; an empty stored text also matches NULL.
            Query update(db, sql);
            update.bind(QStringLiteral("hash"), HashPassword(password))
                .bind(QStringLiteral("username"), storedName)
                .bind(QStringLiteral("old"), stored)
                .exec();
        }
        m_session.CurrentOperator = storedName;
        return {LoggedIn, QString()};
    }

    // The counter starts at 1: the first wrong password raises it to 2, the second to 3, and the
    // third finds 3 and ends the program without counting further.
    if (m_loginAttempt >= 3) {
        m_ended = Result{TooManyAttempts, OperatorText::TooManyAttempts()};
        return *m_ended;
    }
    ++m_loginAttempt;
    return {WrongPassword, OperatorText::WrongPassword()};
}

// ---------------------------------------------------------------------------------------------------
// Operator list and edit window

namespace {

// An operator's name is the key of his rights and shows on every window: no character that is no text.
void refuseUnstorable(const QString &name)
{
    if (const QString bad = unstorableCharacter(name); !bad.isEmpty())
        throw UserError(QStringLiteral("操作员姓名含有不能保存的字符 %1！").arg(bad));
}

} // namespace

OperatorRow AddOperator(const QString &number, const QString &name, const QString &password)
{
    const QString n = number.trimmed();
    const QString user = name.trimmed();
    const QString pass = password.trimmed();
    // Fields are trimmed before the check, so blanks alone count as empty; the trimmed password is
    // what gets hashed.
    if (n.isEmpty() || user.isEmpty() || pass.isEmpty())
        throw UserError(OperatorText::FieldsRequired());
    refuseUnstorable(user);
    // Only 1 to 3 ASCII digits pass; the empty case was refused above.
    bool digits = n.size() <= MaxOperatorNumberLength;
    for (const QChar c : n)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!digits)
        throw UserError(OperatorText::NumberNotDigits());
    // The number is stored zero-padded to three digits: "7" gives "007", "42" gives "042".
    const OperatorRow row{QString::asprintf("%.3d", n.toInt()), user};

    Database &db = conn();
    const QString hash = HashPassword(pass);
    Transaction t(db);
    Query taken(db, QStringLiteral("select userid from t_pwd where username=:username or userid=:userid"));
    taken.bind(QStringLiteral("username"), row.username).bind(QStringLiteral("userid"), row.userid).exec();
    // The super user's name is refused even when no row holds it.
    if (taken.next() || IsSuperUser(row.username))
        throw UserError(OperatorText::NumberOrNameTaken());
    // Rights rows left under this name by an operator renamed or removed outside this program must not
    // pass to the new operator.
    Query(db, QStringLiteral("delete from t_right where empid=:empid")).bind(QStringLiteral("empid"), row.username).exec();
    Query insert(db, QStringLiteral("insert into t_pwd(userid,username,userpass) values(:userid,:username,:userpass)"));
    insert.bind(QStringLiteral("userid"), row.userid)
        .bind(QStringLiteral("username"), row.username)
        .bind(QStringLiteral("userpass"), hash)
        .exec();
    // Runs before the commit, so the operator row and its default rights are committed together.
    CreateDefaultRights(db, row.username);
    t.commit();
    return row;
}

QString ModifyRefusal(const QString &username)
{
    return IsSuperUser(username) ? OperatorText::CannotModifySuperUser() : QString();
}

QString DeleteRefusal(const QString &username)
{
    return IsSuperUser(username) ? OperatorText::CannotDeleteSuperUser() : QString();
}

OperatorRow ModifyOperator(const QString &userid, const QString &name, const std::optional<QString> &password)
{
    const QString newName = name.trimmed();
    // With a password given, its trimmed text is hashed up front; without one the hash stays empty
    // and unused.
    const QString hash = password ? HashPassword(password->trimmed()) : QString();

    Database &db = conn();
    Transaction t(db);
    const std::optional<OperatorRow> current = findByNumber(db, userid);
    if (!current)
        throw UserError(OperatorText::NoSuchOperator());
    // These checks run inside the transaction on the row as it is now, not as the list showed it.
    if (IsSuperUser(current->username))
        throw UserError(OperatorText::CannotModifySuperUser());
    if (newName.isEmpty())
        throw UserError(OperatorText::NameRequired());
    refuseUnstorable(newName);
    // Another operator's name, or the super user's, is refused; the operator's own current name
    // passes, so keeping the name is allowed.
    Query taken(db, QStringLiteral("select userid from t_pwd where username=:username and userid<>:userid"));
    taken.bind(QStringLiteral("username"), newName).bind(QStringLiteral("userid"), current->userid).exec();
    if (taken.next() || IsSuperUser(newName))
        throw UserError(OperatorText::NameTaken());

    if (newName != current->username) {
        // Rights are keyed by name: they follow the operator, and nothing left under the new name stays.
        Query(db, QStringLiteral("delete from t_right where empid=:empid")).bind(QStringLiteral("empid"), newName).exec();
        // The stray rows under the new name are already gone, so after this update that name holds
        // only this operator's rights.
        Query(db, QStringLiteral("update t_right set empid=:newname where empid=:oldname"))
            .bind(QStringLiteral("newname"), newName)
            .bind(QStringLiteral("oldname"), current->username)
            .exec();
    }
    // Without a password only the name is written, so the stored hash stays.
    Query update(db, password ? QStringLiteral("update t_pwd set username=:username, userpass=:userpass where userid=:userid")
                              : QStringLiteral("update t_pwd set username=:username where userid=:userid"));
    update.bind(QStringLiteral("username"), newName).bind(QStringLiteral("userid"), current->userid);
    if (password)
        update.bind(QStringLiteral("userpass"), hash);
    update.exec();
    t.commit();

    // After the commit, renaming the logged-in operator also renames the session's current
    // operator.
    if (session().CurrentOperator == current->username)
        session().CurrentOperator = newName;
    return {current->userid, newName};
}

void DeleteOperator(const QString &userid)
{
    Database &db = conn();
    Transaction t(db);
    const std::optional<OperatorRow> current = findByNumber(db, userid);
    if (!current)
        throw UserError(OperatorText::NoSuchOperator());
    if (IsSuperUser(current->username))
        throw UserError(OperatorText::CannotDeleteSuperUser());
    // Rights rows go before the operator row, both inside the one transaction.
    Query(db, QStringLiteral("delete from t_right where empid=:username")).bind(QStringLiteral("username"), current->username).exec();
    Query(db, QStringLiteral("delete from t_pwd where userid=:userid")).bind(QStringLiteral("userid"), current->userid).exec();
    t.commit();
}

// ---------------------------------------------------------------------------------------------------
// Password change

PasswordChange::PasswordChange(const QString &operatorName) : PasswordChange(session(), operatorName) {}

PasswordChange::PasswordChange(Session &s, const QString &operatorName) : m_session(s), m_name(operatorName) {}

PasswordChange::Result PasswordChange::checkOldPassword(const QString &oldPassword)
{
    // The name is matched exactly; with duplicates, the password of the lowest number counts.
    Query q(m_session.AdoConn, QStringLiteral("select userpass from t_pwd where username=:pano order by userid"));
    q.bind(QStringLiteral("pano"), m_name).exec();
    if (!q.next() || !VerifyPassword(q.text(QStringLiteral("userpass")), oldPassword))
        return {false, OperatorText::OldPasswordWrong()};
    // Only a correct old password opens step 2; a wrong one leaves the step as it was.
    m_step = 2;
    return {true, QString()};
}

PasswordChange::Result PasswordChange::save(const QString &newPassword, const QString &confirmation)
{
    // save refuses until checkOldPassword has passed, with the same message as a wrong old
    // password.
    if (m_step != 2)
        return {false, OperatorText::OldPasswordWrong()};
    // Only the comparison is trimmed; the new password is hashed exactly as typed, spaces
    // included.
    if (newPassword.trimmed() != confirmation.trimmed())
        return {false, OperatorText::PasswordsDiffer()};
    try {
        Query update(m_session.AdoConn, QStringLiteral("update t_pwd set userpass=:userpass where username=:username"));
        update.bind(QStringLiteral("userpass"), HashPassword(newPassword)).bind(QStringLiteral("username"), m_name).exec();
        // No row updated, as when no operator has this name any more, counts as a failed save.
        if (update.numRowsAffected() < 1)
            return {false, OperatorText::PasswordSaveFailed()};
    } catch (const DbError &) {
        return {false, OperatorText::PasswordSaveFailed()};
    }
    return {true, OperatorText::PasswordSaved()};
}

} // namespace velmora
