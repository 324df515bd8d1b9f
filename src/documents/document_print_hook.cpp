#include "documents/document_print_hook.h"

namespace velmora {

namespace {

DocumentPrinter &installed()
{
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
