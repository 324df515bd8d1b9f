#pragma once

#include "reports/print_layout.h"

#include <QString>

class QPainter;
class QPageLayout;

namespace velmora::reports {

// Draws laid-out pages with QPainter: the one drawing the preview, the printer and the PDF and PNG
// files share, so the screen, the paper and the files agree.

// The page of the document with its exact size in millimetres (a 216 × 150 mm bill stays 216 × 150,
// it is never rounded to a standard sheet) and no margins: the template's margins are in the layout.
QPageLayout printPageLayout(const LaidOutDocument &doc);

// Draws one page on a painter whose device has the page's size; its resolution is read from the device.
// What goes to paper and files leaves out the items marked not to be printed; the designer and the
// preview may show them dimmed, over the template's background picture.
void paintPage(QPainter &painter, const LaidOutPage &page, const PageBackground *background = nullptr, bool showUnprinted = false);

// Writes every page into one PDF file with the fonts embedded, so the text can be searched and copied.
// The file is replaced only when all went well. False with a message otherwise.
bool writePdf(const LaidOutDocument &doc, const QString &path, QString *error = nullptr);

// Writes one PNG per page at `dpi`: the path itself for a single page, "name-1.png", "name-2.png"…
// for several. Returns the files written; empty with a message on failure.
QStringList writePng(const LaidOutDocument &doc, const QString &path, int dpi = 150, QString *error = nullptr);

} // namespace velmora::reports

namespace velmora::reports {

// The file formats a print can be written to, in the order the preview offers them.
QStringList printFormats();
// Writes the print in one of printFormats(); *written lists the files made. False with a message.
bool exportPrint(const LaidOutDocument &doc, const QString &format, const QString &path, QStringList *written = nullptr,
                 QString *error = nullptr);

} // namespace velmora::reports
