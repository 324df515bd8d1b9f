#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;
class Session;

// 盘点单: what a warehouse holds on a day by the books beside what was counted on the shelf. It moves no
// stock itself: 过账 makes one stock adjustment of the differences (reason 盘点, linked by the sheet's
// number) and locks the sheet; deleting that adjustment unlocks it again.

// The kind's code: its numbers, its rights row and its browser.
inline constexpr int countSheetCode = 2014;

struct CountLine
{
    QString goods; // names, as the sheet shows them
    QString unit;
    double book = 0;      // 账面数量 on the count date
    bool counted = false; // 实盘数量 typed or read from a file
    double countedQuantity = 0;
    QString remark;

    double difference() const { return counted ? countedQuantity - book : 0.0; }
};

struct CountSheet
{
    QString id;
    QDate date;
    QString warehouse;
    QString category; // the goods category it was made for, empty for every goods with stock
    bool withZero = false;
    bool blind = false; // 盲盘: book quantities are not shown or printed
    QString handler;
    QString remark;
    QString operatorName;
    QString adjustment; // the number of its adjustment once posted
    bool posted = false;
    QList<CountLine> lines;

    // "盘点中" or "已过账".
    QString stateText() const;
};

// A counted quantity as typed: empty is "not counted"; otherwise a number that is not negative and within
// the quantity limits. Returns the refusal, or an empty text with the value in *quantity.
QString parseCountedQuantity(const QString &text, bool *counted, double *quantity);

// The lines 生成 fills: every goods the warehouse holds on the date by the books (of the category only
// when one is given), with the goods at zero too when withZero; in goods-name order.
QList<CountLine> bookLines(Session &s, const QString &warehouse, const QDate &date, const QString &category, bool withZero);

// Makes a new sheet: lines generated as bookLines, numbered, stored. Throws UserError for an unknown
// warehouse or category.
QString createCountSheet(Session &s, CountSheet &sheet);
// The stored sheet; throws UserError when there is none.
CountSheet loadCountSheet(Session &s, const QString &id);
// Stores the counts, remarks, handler and remark of a sheet still being counted (a sheet may be
// continued over several days). Throws UserError for a posted sheet.
void saveCountSheet(Session &s, CountSheet &sheet);

// Counted quantities from a CSV (UTF-8 or GBK) or XLSX file with the columns 品名 and 实盘数量. Every row
// is read before anything is applied: unknown or repeated goods, quantities that are no count, an empty
// or unreadable file give a message listing the rows, and the sheet keeps its counts.
struct CountFileResult
{
    bool ok = false;
    QString message;
    int applied = 0;
};
CountFileResult readCountFile(const QByteArray &bytes, const QString &fileName, CountSheet &sheet);

// A document dated after the count date that touches the sheet's warehouse and goods.
struct LaterDocument
{
    QString id;
    int code = 0;
    QDate date;
};
QList<LaterDocument> laterDocuments(Session &s, const CountSheet &sheet);

// 过账: in one transaction the book quantities are taken again on the count date (never the ones the
// screen showed), one adjustment of the differences is saved and the sheet locked. Two clients posting
// the same sheet at once make one adjustment: the second finds the sheet posted. Returns the adjustment's
// number (empty when nothing differed); throws UserError when the sheet is posted already, has goods not
// counted, or the adjustment is refused.
QString postCountSheet(Session &s, const QString &id);

// For velmora-cli check: a posted sheet whose adjustment differs from its differences.
QStringList countSheetMismatches(Database &db);

} // namespace velmora
