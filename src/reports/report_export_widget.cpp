#include "reports/report_export_widget.h"

#include "app/message_box_dialog.h"
#include "app/text_format.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>

namespace velmora {

bool runExportCommand(QWidget *parent, bool hasData, const reports::GridExport &grid)
{
    if (!hasData) {
        ShowMessageBox(QStringLiteral("没有数据，不能导出！"), 1);
        return false;
    }
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), grid.title + QStringLiteral(".xlsx"),
                                                      QStringLiteral("Excel 工作簿 (*.xlsx)"));
    return !path.isEmpty() && exportGridTo(path, grid);
}

bool exportGridTo(const QString &path, const reports::GridExport &grid)
{
    QString error;
    if (reports::writeGridXlsx(path, grid, &error))
        return true;
    ShowMessageBox(error, 2);
    return false;
}

reports::GridExport stringGridExport(const QTableWidget *grid, const QString &title, const QString &conditions)
{
    reports::GridExport g;
    g.title = title;
    g.conditions = conditions;
    g.textFiguresAsNumbers = true;
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c == 0 || header->isSectionHidden(c))
            continue;
        shown << c;
        const QTableWidgetItem *titleItem = grid->horizontalHeaderItem(c);
        g.columns << reports::GridExportColumn{titleItem ? titleItem->text() : QString(), header->sectionSize(c)};
    }
    g.rowCount = grid->rowCount();
    g.cell = [grid, shown](int row, int column) -> QVariant {
        const QTableWidgetItem *item = grid->item(row, shown.at(column));
        if (!item || item->text().isEmpty())
            return {};
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = item->text();
        if (isoDate.match(text).hasMatch()) {
            const QDate d = parseDate(text);
            if (d.isValid())
                return d;
        }
        return text;
    };
    return g;
}

} // namespace velmora
