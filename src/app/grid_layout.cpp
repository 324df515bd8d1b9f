/*
 * Turns grid.ini sections into width lists and back, for string grids keyed from column 1 and
 * report grids keyed from column 0. Reading goes through IniFile and falls back to
 * DefaultColumnWidth. Writing loads the whole file, sets one key per column and saves everything
 * back, so other sections survive.
 */
#include "app/grid_layout.h"

#include "app/ini_file.h"

namespace velmora {

namespace {

int storedWidth(const IniFile &ini, const QString &section, int column)
{
    // intValue gives 64 for a missing or non-numeric key; the check below also turns 0 and
    // negative values, such as a saved -1, into 64.
    const int w = ini.intValue(section, QString::number(column), DefaultColumnWidth);
    return w > 0 ? w : DefaultColumnWidth;
}

bool writeWidths(const QString &path, const QString &section, const QList<int> &widths, int firstColumn)
{
    IniFile ini;
    ini.load(path); // a missing file is created; an unreadable one is replaced
    for (int i = 0; i < widths.size(); ++i)
        ini.setValue(section, QString::number(firstColumn + i), QString::number(widths[i] < 0 ? -1 : widths[i]));
    return ini.saveAs(path);
}

} // namespace

QList<int> loadGridWidths(const QString &gridIniPath, int section, const QList<bool> &columnShown)
{
    // A failed load leaves the object empty, so every lookup falls back to 64.
    const IniFile ini(gridIniPath);
    const QString name = QString::number(section);
    QList<int> out;
    out.reserve(columnShown.size());
    for (int i = 0; i < columnShown.size(); ++i)
        out << (columnShown[i] ? storedWidth(ini, name, i + 1) : -1);
    return out;
}

bool saveGridWidths(const QString &gridIniPath, int section, const QList<int> &widths)
{
    return writeWidths(gridIniPath, QString::number(section), widths, 1);
}

QList<int> loadReportGridWidths(const QString &gridIniPath, int functionCode, int columnCount)
{
    const IniFile ini(gridIniPath);
    // For code 3001 the section is 30018.
    const QString name = QString::number(reportLayoutSection(functionCode));
    QList<int> out;
    for (int i = 0; i < columnCount; ++i)
        out << storedWidth(ini, name, i);
    return out;
}

bool saveReportGridWidths(const QString &gridIniPath, int functionCode, const QList<int> &widths)
{
    return writeWidths(gridIniPath, QString::number(reportLayoutSection(functionCode)), widths, 0);
}

} // namespace velmora
