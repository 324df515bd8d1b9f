/*
 * Keeps one document printer and one label printer in function-local statics; the setters replace
 * them, and the print calls forward to them, returning false when none is installed.
 */
#include "documents/document_print_hook.h"

namespace velmora {

namespace {

DocumentPrinter &installed()
{
    // Built on first use, so a static registration in another file can install a printer before
    // this file's own statics are initialized.
    static DocumentPrinter p;
    return p;
}

} // namespace

void setDocumentPrinter(DocumentPrinter printer)
{
    installed() = std::move(printer);
}

bool printStoredDocument(QWidget *parent, const QString &id, int mode)
{
    if (!installed())
        return false;
    installed()(parent, id, mode);
    return true;
}

} // namespace velmora

namespace velmora {

namespace {

LabelPrinter &installedLabels()
{
    static LabelPrinter p;
    return p;
}

} // namespace

void setLabelPrinter(LabelPrinter printer)
{
    installedLabels() = std::move(printer);
}

bool printGoodsLabels(QWidget *parent, const QStringList &goods, const QString &billId)
{
    if (!installedLabels())
        return false;
    installedLabels()(parent, goods, billId);
    return true;
}

} // namespace velmora
