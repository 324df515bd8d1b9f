/*
 * Writes a report result to an .xlsx workbook with libxlsxwriter, following a layout that says
 * which result columns to show, how wide, and in which row order. defaultExportLayout builds that
 * layout from the result's visible columns. writeXlsx writes a title row, a heading row, the data
 * rows and an optional footer row, then closes the workbook. Workbook owns the handle, so it is
 * closed on every path, including the UserError thrown on failure.
 */
#include "reports/xlsx_export.h"

#include "data/db_error.h"

#include <QFile>
#include <xlsxwriter.h>

namespace velmora::reports {

namespace {

int defaultWidth(ColumnType type)
{
    switch (type) {
    case ColumnType::Text: return 120;
    case ColumnType::Date: return 90;
    case ColumnType::Number: return 90;
    }
    return 90;
}

// Sheet names are at most 31 characters and may not hold []:*?/\ .
QString sheetName(const QString &title)
{
    // For example "A/B:C" becomes "A_B_C"; an empty title becomes "Sheet1".
    QString name = title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u'_');
    name = name.left(31);
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

class Workbook
{
public:
    // m_path is declared before m_book, so it is built first and its bytes outlive the
    // workbook_new call.
    explicit Workbook(const QString &path) : m_path(path.toUtf8()), m_book(workbook_new(m_path.constData())) {}
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *get() const { return m_book; }
    // close() clears the handle so the destructor does not close the workbook a second time; its
    // error code is what writeXlsx reports.
    lxw_error close()
    {
        lxw_error e = workbook_close(m_book);
        m_book = nullptr;
        return e;
    }

private:
    QByteArray m_path;
    lxw_workbook *m_book;
};

} // namespace

ExportLayout defaultExportLayout(const ReportResult &result, const QString &titleLine)
{
    ExportLayout layout;
    layout.titleLine = titleLine;
    for (int c = 0; c < result.columnCount(); ++c) {
        if (!result.isHidden(c))
            layout.columns << ExportColumn{c, defaultWidth(result.column(c).type)};
    }
    return layout;
}

void writeXlsx(const QString &path, const ReportResult &result, const ExportLayout &layout)
{
    const auto fail = [&](const QString &why) {
        throw UserError(QStringLiteral("导出失败：%1（%2）").arg(path, why));
    };
    // Removing first means no older export under this name survives a failed one.
    QFile::remove(path);
    Workbook book(path);
    if (!book.get())
        fail(QStringLiteral("不能创建文件"));
    const QByteArray name = sheetName(result.title()).toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), name.constData());
    lxw_format *bold = workbook_add_format(book.get());
    format_set_bold(bold);
    lxw_format *title = workbook_add_format(book.get());
    format_set_bold(title);
    format_set_font_size(title, 14);
    lxw_format *date = workbook_add_format(book.get());
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *footerNumber = workbook_add_format(book.get());
    format_set_bold(footerNumber);

    const int columns = int(layout.columns.size());
    for (int i = 0; i < columns; ++i)
        worksheet_set_column_pixels(sheet, lxw_col_t(i), lxw_col_t(i), layout.columns[i].widthPixels, nullptr);

    lxw_row_t row = 0;
    const QByteArray heading = layout.titleLine.toUtf8();
    // A title over several columns is merged across all of them; with zero or one column it goes
    // into the first cell.
    if (columns > 1)
        worksheet_merge_range(sheet, row, 0, row, lxw_col_t(columns - 1), heading.constData(), title);
    else
        worksheet_write_string(sheet, row, 0, heading.constData(), title);
    ++row;
    for (int i = 0; i < columns; ++i)
        worksheet_write_string(sheet, row, lxw_col_t(i), result.column(layout.columns[i].source).title.toUtf8().constData(), bold);
    ++row;

    // Row 0 holds the title and row 1 the column titles, so data starts at row 2; rowOrder, when
    // set, maps each written row k to a result row.
    const int rows = layout.rowOrder.isEmpty() ? result.rowCount() : int(layout.rowOrder.size());
    for (int k = 0; k < rows; ++k, ++row) {
        const int r = layout.rowOrder.isEmpty() ? k : layout.rowOrder[k];
        for (int i = 0; i < columns; ++i) {
            const int c = layout.columns[i].source;
            // NULL cells are skipped and stay blank rather than showing 0 or an empty date.
            if (result.isNull(r, c))
                continue;
            switch (result.column(c).type) {
            case ColumnType::Number:
                worksheet_write_number(sheet, row, lxw_col_t(i), result.number(r, c), nullptr);
                break;
            case ColumnType::Date: {
                const QDate d = result.date(r, c);
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, lxw_col_t(i), &dt, date);
                break;
            }
            case ColumnType::Text:
                worksheet_write_string(sheet, row, lxw_col_t(i), result.text(r, c).toUtf8().constData(), nullptr);
                break;
            }
        }
    }

    if (result.hasFooter()) {
        // With shown sources [2,5,6], sums on 5 and 6 and label column 0 not shown, labelAt stays
        // -1 and then falls to column 0, since source 2 is no sum.
        int labelAt = -1;
        for (int i = 0; i < columns; ++i) {
            const int c = layout.columns[i].source;
            if (result.footerSumColumns.contains(c))
                worksheet_write_number(sheet, row, lxw_col_t(i), result.footerSum(c), footerNumber);
            else if (c == result.footerLabelColumn)
                labelAt = i;
        }
        // The label goes under its own column, or under the first column when that one is not shown.
        if (labelAt < 0 && columns > 0 && !result.footerSumColumns.contains(layout.columns[0].source))
            labelAt = 0;
        if (labelAt >= 0)
            worksheet_write_string(sheet, row, lxw_col_t(labelAt), "合计", bold);
    }

    // Closing is what finishes the file, so its error becomes the UserError with the library's own
    // text.
    const lxw_error e = book.close();
    if (e != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(e)));
}

} // namespace velmora::reports
