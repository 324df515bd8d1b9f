// labels: 价签 of goods into a PDF (or PNG) file, through the label templates.

#include "cli/commands.h"

#include "app/function_registry.h"
#include "data/database.h"
#include "reports/label_print.h"
#include "reports/print_catalogue.h"
#include "reports/print_painter.h"
#include "security/rights.h"

#include <QFileInfo>

namespace velmora::cli {

namespace {

using namespace velmora::reports;

int printLabels(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    // Once the options are taken out of rest, the words left are the goods names.
    const QString out = takeOption(rest, QStringLiteral("--out"));
    bool templateGiven = false;
    const QString templateName = takeOption(rest, QStringLiteral("--template"), &templateGiven);
    bool copiesGiven = false;
    const QString copiesText = takeOption(rest, QStringLiteral("--copies"), &copiesGiven);
    if (out.isEmpty())
        throw CliError(QStringLiteral("labels 需要 --out 文件"));
    if (rest.isEmpty())
        throw CliError(QStringLiteral("用法：labels NAME... [--template NAME] [--copies N] --out FILE.pdf"));
    bool ok = true;
    // Without --copies each goods gets one label. Text that is no integer fails toInt and is
    // refused just like 0 or anything above maxLabels.
    const int copies = copiesGiven ? copiesText.toInt(&ok) : 1;
    if (!ok || copies < 1 || copies > maxLabels)
        throw CliError(QStringLiteral("--copies 应为 1 到 %1 的整数：%2").arg(maxLabels).arg(copiesText));
    // Without --template the first template in labelTemplates() is used. A failed lookup lists
    // every available template name.
    const LabelTemplate *label = findLabelTemplate(templateGiven ? templateName : labelTemplates().first().name);
    if (!label) {
        QStringList names;
        for (const LabelTemplate &t : labelTemplates())
            names << t.name;
        throw CliError(QStringLiteral("没有价签模板“%1”（可用：%2）").arg(templateName, names.join(QStringLiteral("、"))));
    }
    // The print right is checked only after all arguments have been validated.
    ctx.requireRight(GoodsCatalogueCode, RightPrint);
    QList<LabelRequest> labels;
    // Every named goods gets the same number of copies.
    for (const QString &name : rest)
        labels.append({name, copies});
    const LaidOutDocument doc = preparePrint(ctx.appDir, label->name, labelPrintData(ctx.session.AdoConn, labels, label->across));
    // Warnings from laying out the labels go to err but do not stop the export.
    for (const QString &w : doc.warnings)
        errorStream() << w << Qt::endl;
    // Only a png suffix, in any case, gives PNG: "a.PNG" is written as png, while "a.txt" is
    // written as pdf.
    const QString format = QFileInfo(out).suffix().toLower() == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("pdf");
    QStringList written;
    QString error;
    if (!exportPrint(doc, format, out, &written, &error))
        throw CliError(error);
    // Every file the export reports as written is printed on its own line.
    for (const QString &f : written)
        ctx.out << f << Qt::endl;
    return 0;
}

void registerLabelCommands(CommandTable &table)
{
    table.addCommand({{QStringLiteral("labels")},
                      QStringLiteral("NAME... [--template RPLabel40x30|RPLabel60x40|RPLabelA4] [--copies N] --out FILE.pdf"),
                      QStringLiteral("把货品的价签（品名、规格、售价、条码）打印到 PDF 或 PNG 文件，每个货品 N 张"),
                      Access::AccountSet,
                      1,
                      -1,
                      printLabels});
}

} // namespace

VELMORA_CLI_GROUP(registerLabelCommands)

} // namespace velmora::cli
