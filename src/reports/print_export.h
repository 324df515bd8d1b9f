#pragma once

#include "reports/print_layout.h"

#include <QString>

namespace velmora::reports {

// Exports of a laid-out print that need no drawing: they place the same resolved items the pages hold.

// One HTML file: every page a box of the page's size in millimetres, every text at its place with its
// font, alignment and frame lines, so a browser shows and prints what the paper has.
bool writePrintHtml(const LaidOutDocument &doc, const QString &path, QString *error = nullptr);

// Plain text for dot-matrix printers: 10 characters per inch and 6 lines per inch, a Chinese character
// two columns wide, horizontal frame lines drawn with "-", a form feed between pages. UTF-8.
bool writePrintText(const LaidOutDocument &doc, const QString &path, QString *error = nullptr);

// A spreadsheet: the texts of every page in rows and columns by their position (texts that read as
// numbers become numbers), a page after the other.
bool writePrintXlsx(const LaidOutDocument &doc, const QString &path, QString *error = nullptr);

} // namespace velmora::reports
