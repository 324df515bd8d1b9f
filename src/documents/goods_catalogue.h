#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

class Database;
class Session;
struct GoodsKind;

// 货品资料: what the shop keeps about each goods name of the goods list (t_goodsinfo, t_barcode, see
// data/goods_catalogue_table.h). The name stays the key every bill uses; a record cannot rename it.

// The fields of a record, in the order of the import and export columns and of the window's grid.
enum class GoodsField { Name, Barcodes, Spec, Unit, PurchasePrice, RetailPrice, WholesalePrice, MinStock, MaxStock, Disabled, Remark };

struct GoodsFieldInfo
{
    GoodsField field;
    QString title; // the column's name in files and the grid: 品名, 条码, …
    bool numeric;
};

// Every field, in column order.
const QList<GoodsFieldInfo> &goodsFields();
// The field of a column title (trimmed), or nullopt for a column the catalogue does not know.
std::optional<GoodsField> goodsFieldOfTitle(const QString &title);

struct GoodsRecord
{
    QString id;       // the goods' t_basedata id; empty for a name not stored yet
    QString name;     // 品名
    QString category; // name of its 商品类别 (set in the category window, shown here)
    QStringList barcodes;
    QString spec;           // 规格
    QString unit;           // 默认单位 (a unit name)
    QString purchasePrice;  // 参考进价
    QString retailPrice;    // 零售价
    QString wholesalePrice; // 批发价
    QString minStock;       // 最低库存 (empty or 0: none)
    QString maxStock;       // 最高库存 (empty or 0: none)
    bool disabled = false;  // 停用: hidden from pick lists, kept in history
    QString remark;

    bool operator==(const GoodsRecord &) const = default;
};

// A field as a grid cell and a file column show it (条码 joined by ';', 停用 as 是 or empty).
QString goodsFieldText(const GoodsRecord &record, GoodsField field);
// Sets a field from such a text (条码 split at ';' or '；', 停用 from 是/否/1/0/Y/N…). Returns false,
// leaving the record as it was, for a 停用 text that is none of those.
bool setGoodsFieldText(GoodsRecord &record, GoodsField field, const QString &text);

// Every goods of the goods list with its record, in pinyin order of the names.
QList<GoodsRecord> loadGoodsCatalogue(Database &db);
// The record of one goods name, or nullopt when the goods list has no such name.
std::optional<GoodsRecord> findGoodsRecord(Database &db, const QString &name);
// The name of the goods that carries the barcode, or an empty text.
QString goodsNameOfBarcode(Database &db, const QString &code);

// Why records cannot be stored as they are, one text per problem, each naming its record by its position
// in `records` (index) and its name. The records are checked against each other (names and barcodes
// given twice) and against the stored catalogue (a barcode carried by a goods not among them).
struct GoodsProblem
{
    int index = -1;
    QString text;
};
QList<GoodsProblem> checkGoodsRecords(Database &db, const QList<GoodsRecord> &records);

// Checks and stores the records in one transaction: a new name joins the goods list, the record and the
// barcodes replace the stored ones. Throws UserError listing the problems, with nothing written, when
// any record is refused. Fills the ids of new goods into the records.
void storeGoodsRecords(Session &s, QList<GoodsRecord> &records);

// What a scanned code puts into a bill line: the goods, its default unit and the price (for sales the
// price remembered for the customer first, then 零售价; for incoming goods 参考进价). Empty goods when
// the code is no known barcode.
struct ScannedGoods
{
    QString goods;
    QString unit;
    QString price; // empty: the form's own rule fills it (a transfer's unit value)
};
ScannedGoods scannedGoods(Session &s, int documentCode, const QString &partner, const QString &code);

// The message of a code that matches no goods.
QString unknownBarcodeText(const QString &code);

} // namespace velmora
