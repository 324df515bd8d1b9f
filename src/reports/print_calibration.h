#pragma once

#include "reports/print_layout.h"
#include "reports/print_template.h"

#include <QString>
#include <QStringList>

namespace velmora::reports {

// How one printer misses the paper: every printer feeds continuous forms a little differently. The
// offset moves everything printed (mm, right and down positive); the scale stretches the distances
// from the sheet's top left corner (1 = as designed), for a feed that creeps over a long form.
struct PrintCalibration
{
    double offsetXMm = 0;
    double offsetYMm = 0;
    double scaleX = 1;
    double scaleY = 1;
    bool isIdentity() const { return offsetXMm == 0 && offsetYMm == 0 && scaleX == 1 && scaleY == 1; }
    bool operator==(const PrintCalibration &) const = default;
};

// The document as one printer must get it: every item moved and stretched by the calibration. Font
// sizes stay; only where things land changes. The background is left as it is (it is never printed).
LaidOutDocument calibrated(const LaidOutDocument &doc, const PrintCalibration &calibration);

// The profiles are kept per printer name in the program folder's config.ini, section [Calibration]
// (one line a printer: "X,Y,scale X,scale Y"), not in the templates: a template serves every printer.
PrintCalibration calibrationFor(const QString &configPath, const QString &printerName);
// Writes (or, for an identity calibration, removes) the printer's profile. False when the file cannot
// be written.
bool saveCalibration(const QString &configPath, const QString &printerName, const PrintCalibration &calibration);
// The printers that have a profile.
QStringList calibratedPrinters(const QString &configPath);

// Reads "X,Y" (mm) as typed on the command line or in a profile; false for anything else.
bool parseOffset(const QString &text, double *x, double *y);

// The calibration page: a millimetre grid over the sheet, crosses at known positions labelled with
// their distance from the sheet's left and top edge, and, when a template is given, the boxes of its
// printed elements where they land. Printed with a profile applied, a user measures with a ruler
// how far each cross is from where its label says and types the difference in as the offset.
LaidOutDocument calibrationPage(const PrintTemplate *tpl = nullptr, const QString &templateName = QString());

} // namespace velmora::reports
