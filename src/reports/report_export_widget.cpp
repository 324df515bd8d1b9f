/*
 * Exports report grids to .xlsx files. runExportCommand refuses when there is no data and asks for
 * a path in the remembered folder; finishExport then writes the file, remembers its folder in
 * config.ini and offers to open that folder. stringGridExport turns a QTableWidget into a
 * GridExport whose cell callback reads the shown columns in their on-screen order.
 */
#include "reports/report_export_widget.h"

#include "app/clock.h"
#include "app/config.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/text_format.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>

namespace velmora {

bool runExportCommand(QWidget *parent, bool hasData, const reports::GridExport &grid)
{
    if (!hasData) {
        ShowMessageBox(QStringLiteral("没有数据，不能导出！"), MessageKind::Information);
        return false;
    }
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), suggestedExportPath(grid.title),
                                                      QStringLiteral("Excel 工作簿 (*.xlsx)"));
    // A cancelled dialog gives an empty path, so the result is false and no message is shown.
    return !path.isEmpty() && finishExport(path, grid);
}

namespace {

QString exportFolder()
{
    try {
        const QString last = ConfigIni(ConfigIni::pathIn(session().AppDir)).exportFolder();
        // The remembered folder is used only while it still is a directory; otherwise Documents,
        // and the home folder when there is none.
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    } catch (const std::exception &) {
        // An unreadable config.ini only costs the remembered folder.
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void rememberExportFolder(const QString &folder)
{
    try {
        ConfigIni config(ConfigIni::pathIn(session().AppDir));
        config.setExportFolder(folder);
        config.save();
    } catch (const std::exception &) {
        // The export itself succeeded; only the folder is not remembered.
    }
}

} // namespace

QString suggestedExportPath(const QString &title)
{
    // A blank title becomes 导出; forbidden characters become underscores, so "a/b" gives "a_b_"
    // plus today's date and .xlsx.
    QString name = title.trimmed().isEmpty() ? QStringLiteral("导出") : title.trimmed();
    // Characters no file name may hold.
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(forbidden, QStringLiteral("_"));
    return QDir(exportFolder()).filePath(name + QLatin1Char('_') + formatDate(today()) + QStringLiteral(".xlsx"));
}

bool finishExport(const QString &path, const reports::GridExport &grid)
{
    if (!exportGridTo(path, grid))
        return false;
    // The folder is remembered only after the file was written.
    const QString folder = QFileInfo(path).absolutePath();
    rememberExportFolder(folder);
    // A true answer from the dialog opens the folder; the export counts as done either way.
    if (InformWithAction(QStringLiteral("导出成功，文件已保存到：\n") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()),
                         QStringLiteral("打开所在文件夹(&O)")))
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    return true;
}

bool exportGridTo(const QString &path, const reports::GridExport &grid)
{
    QString error;
    // The writer fills error when it fails, and that text is shown as a stop message.
    if (reports::writeGridXlsx(path, grid, &error))
        return true;
    ShowMessageBox(error, MessageKind::Stop);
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
    // Walks visual positions so moved columns export in the order shown; column 0 and hidden
    // columns are skipped, and shown maps each export column to its logical column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c == 0 || header->isSectionHidden(c))
            continue;
        shown << c;
        const QTableWidgetItem *titleItem = grid->horizontalHeaderItem(c);
        g.columns << reports::GridExportColumn{titleItem ? titleItem->text() : QString(), header->sectionSize(c)};
    }
    g.rowCount = grid->rowCount();
    // Captures the grid pointer, so the grid must outlive the GridExport; shown is copied.
    g.cell = [grid, shown](int row, int column) -> QVariant {
        const QTableWidgetItem *item = grid->item(row, shown.at(column));
        if (!item || item->text().isEmpty())
            return {};
        static const QRegularExpression isoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString text = item->text();
        // A text of date shape becomes a QDate only when parseDate accepts it; any other text
        // stays text, and an empty cell gives a null value.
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
