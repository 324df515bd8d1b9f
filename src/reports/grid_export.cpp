/*
 * Writes a GridExport to an .xlsx workbook through libxlsxwriter: the title line in row 0, the
 * column titles in row 1, one sheet row per grid row from row 2, and an optional footer row after
 * them. The row count is checked against the sheet limit before any file is created. writeCell
 * turns each QVariant into a number, date or string cell, and every library call's result is
 * funnelled into one error code. The workbook is always closed once it exists, and the first write
 * error outranks a close error.
 */
#include "reports/grid_export.h"

#include <QDate>
#include <QFile>
#include <xlsxwriter.h>

namespace velmora::reports {

namespace {

// The most rows one .xlsx sheet can hold.
constexpr int kExcelRows = 1048576;

bool readsAsNumber(const QString &text, double *value)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok;
}

struct Formats
{
    lxw_format *title = nullptr;
    lxw_format *heading = nullptr;
    lxw_format *date = nullptr;
    lxw_format *footer = nullptr;
};

// Null or invalid values leave the cell unwritten, as does an empty string. Ints and long longs
// are written as doubles. `text` is the format for numbers and strings, `date` for dates only.
lxw_error writeCell(lxw_worksheet *ws, int row, int column, const QVariant &v, bool textFiguresAsNumbers, lxw_format *text,
                    lxw_format *date)
{
    if (!v.isValid() || v.isNull())
        return LXW_NO_ERROR;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong: return worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), v.toDouble(), text);
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // Only the calendar date is kept; the time fields are zero.
        lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
        return worksheet_write_datetime(ws, lxw_row_t(row), lxw_col_t(column), &dt, date);
    }
    default: {
        const QString s = v.toString();
        double number = 0;
        // Only text that reads wholly as a number becomes a number cell. Anything else falls
        // through to a string cell.
        if (textFiguresAsNumbers && readsAsNumber(s, &number))
            return worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), number, text);
        if (s.isEmpty())
            return LXW_NO_ERROR;
        return worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), s.toUtf8().constData(), text);
    }
    }
}

} // namespace

QString exportTitleLine(const GridExport &grid)
{
    // Title and conditions are joined by two spaces, e.g. "库存" and "仓库=总仓" give "库存  仓库=总仓".
    return grid.conditions.isEmpty() ? grid.title : grid.title + QStringLiteral("  ") + grid.conditions;
}

bool writeGridXlsx(const QString &path, const GridExport &grid, QString *error)
{
    // Puts the prefixed message in *error when the caller asked for one, and always yields false.
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("导出失败：") + why;
        return false;
    };
    const int headRows = 2;
    // Counts every sheet row: 2 heading rows, 1000 data rows and a footer give 1003.
    const int lastRow = headRows + grid.rowCount + (grid.footer.isEmpty() ? 0 : 1);
    if (lastRow > kExcelRows)
        return fail(QStringLiteral("共%1行，超过电子表格的%2行").arg(lastRow).arg(kExcelRows));

    // Rows are written in order, so the workbook can keep only one row in memory at a time.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new_opt(file.constData(), &options);
    if (!wb)
        return fail(QStringLiteral("不能创建文件 ") + path);
    lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
    Formats f;
    f.title = workbook_add_format(wb);
    format_set_bold(f.title);
    format_set_font_size(f.title, 14);
    f.heading = workbook_add_format(wb);
    format_set_bold(f.heading);
    f.date = workbook_add_format(wb);
    format_set_num_format(f.date, "yyyy-mm-dd");
    f.footer = workbook_add_format(wb);
    format_set_bold(f.footer);

    lxw_error rc = LXW_NO_ERROR;
    // Keeps only the first error; later calls still run, but their results are ignored.
    auto check = [&](lxw_error e) {
        if (rc == LXW_NO_ERROR)
            rc = e;
    };
    for (int c = 0; c < grid.columns.size(); ++c)
        check(worksheet_set_column_pixels(ws, lxw_col_t(c), lxw_col_t(c),
                                          grid.columns[c].widthPixels > 0 ? grid.columns[c].widthPixels : 64, nullptr));
    check(worksheet_write_string(ws, 0, 0, exportTitleLine(grid).toUtf8().constData(), f.title));
    for (int c = 0; c < grid.columns.size(); ++c)
        check(worksheet_write_string(ws, 1, lxw_col_t(c), grid.columns[c].title.toUtf8().constData(), f.heading));
    // The row loop stops at the first failed write instead of writing the rest of the grid.
    for (int r = 0; r < grid.rowCount && rc == LXW_NO_ERROR; ++r) {
        for (int c = 0; c < grid.columns.size(); ++c)
            check(writeCell(ws, headRows + r, c, grid.cell(r, c), grid.textFiguresAsNumbers, nullptr, f.date));
    }
    if (!grid.footer.isEmpty()) {
        // A footer shorter than the column list leaves the remaining footer cells empty; extra
        // footer entries are ignored.
        for (int c = 0; c < grid.columns.size() && c < grid.footer.size(); ++c)
            check(writeCell(ws, headRows + grid.rowCount, c, grid.footer[c], grid.textFiguresAsNumbers, f.footer, f.date));
    }
    // Closed even after a write error so the workbook's memory is released. Only the close error's
    // message carries the path.
    const lxw_error closed = workbook_close(wb);
    if (rc != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(rc)));
    if (closed != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(closed)) + QStringLiteral(" ") + path);
    return true;
}

} // namespace velmora::reports
