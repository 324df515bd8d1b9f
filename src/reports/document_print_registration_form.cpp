// The document forms print through this module (documents/document_print_hook.h): the stored document
// by number, its kind's template, in the preview or the designer.

#include "app/message_box_dialog.h"
#include "app/session.h"
#include "documents/document_print_hook.h"
#include "reports/print_catalogue.h"
#include "reports/print_preview_window.h"

namespace velmora {

namespace {

void showDocumentPrint(QWidget *parent, const QString &id, int mode)
{
    reports::DocumentPrint p;
    try {
        p = reports::documentPrint(session().AdoConn, id);
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Information);
        return;
    } catch (const DbError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return;
    }
    if (mode == 2)
        ShowTemplateDesign(parent, p.templateName, p.data);
    else
        ShowPrintPreview(parent, p.templateName, p.data);
}

const DocumentPrintRegistration registration(showDocumentPrint);

} // namespace

} // namespace velmora
