// print and templates: documents through their templates into files, and the template files themselves.

#include "cli/commands.h"

#include "data/database.h"
#include "reports/print_calibration.h"
#include "reports/print_catalogue.h"
#include "reports/print_painter.h"
#include "security/rights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace velmora::cli {

namespace {

using namespace velmora::reports;

// --offset X,Y (mm) or the stored profile of --printer NAME; as designed when neither is given.
PrintCalibration takeCalibration(CliContext &ctx, QStringList &rest)
{
    // The two flags tell a left-out option from one given with an empty value. When both are
    // given, the printer's stored profile is read first and --offset then overwrites only its X
    // and Y offsets, so the profile's scale stays; for example --printer A --offset 2,-1 prints
    // with A's scale and a shift of 2 mm and -1 mm.
    bool offsetGiven = false, printerGiven = false;
    const QString offset = takeOption(rest, QStringLiteral("--offset"), &offsetGiven);
    const QString printer = takeOption(rest, QStringLiteral("--printer"), &printerGiven);
    PrintCalibration c;
    if (printerGiven)
        c = calibrationFor(ctx.appDir + QStringLiteral("config.ini"), printer);
    if (offsetGiven && !parseOffset(offset, &c.offsetXMm, &c.offsetYMm))
        throw CliError(QStringLiteral("--offset 要写成 X,Y（毫米，-100 到 100）：%1").arg(offset));
    return c;
}

int printDocument(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    // Every option is taken out of rest before the count check, so only the document number may
    // remain: print 123 --out a.pdf passes, while print 123 456 --out a.pdf gets the usage
    // message.
    const PrintCalibration calibration = takeCalibration(ctx, rest);
    bool formatGiven = false;
    QString format = takeOption(rest, QStringLiteral("--format"), &formatGiven);
    if (!formatGiven)
        format = QStringLiteral("pdf");
    const QString out = takeOption(rest, QStringLiteral("--out"));
    if (rest.size() != 1)
        throw CliError(QStringLiteral("用法：print NUMBER --format %1 --out FILE").arg(printFormats().join(QLatin1Char('|'))));
    // The check compares the lower-cased format, so PDF passes it; exportPrint then receives the
    // format as typed.
    if (!printFormats().contains(format.toLower()))
        throw CliError(QStringLiteral("--format 只能是 %1：%2").arg(printFormats().join(QStringLiteral("、")), format));
    if (out.isEmpty())
        throw CliError(QStringLiteral("print 需要 --out 文件"));
    // The document is read before any right is checked because its kind, p.code, decides which
    // open and print rights apply; both rights are checked before anything is laid out or written.
    const DocumentPrint p = documentPrint(ctx.session.AdoConn, rest.first());
    ctx.requireOpenRight(p.code);
    ctx.requirePrintRight(p.code);
    // The document's template is laid out with its data first, and the calibration then shifts or
    // scales the finished layout. Warnings go to the error stream so that the standard output
    // carries only the paths of written files.
    const LaidOutDocument doc = calibrated(preparePrint(ctx.appDir, p.templateName, p.data), calibration);
    for (const QString &w : doc.warnings)
        errorStream() << w << Qt::endl;
    QStringList written;
    QString error;
    if (!exportPrint(doc, format, out, &written, &error))
        throw CliError(error);
    // exportPrint reports every file it wrote in written, which may hold more than one path; each
    // path is printed on its own line.
    for (const QString &f : written)
        ctx.out << f << Qt::endl;
    return 0;
}

int printCalibrationPage(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const PrintCalibration calibration = takeCalibration(ctx, rest);
    const QString out = takeOption(rest, QStringLiteral("--out"));
    const QString name = takeOption(rest, QStringLiteral("--template"));
    // No positional argument is accepted; whatever is left after the three options is named back
    // in the error.
    if (!rest.isEmpty())
        throw CliError(QStringLiteral("不认识的参数：%1").arg(rest.join(QLatin1Char(' '))));
    if (out.isEmpty())
        throw CliError(QStringLiteral("print-calibration 需要 --out 文件"));
    LaidOutDocument doc;
    // Without --template the result is the bare calibration page; with it, the named template is
    // loaded from appDir and handed over with its name so that its field boxes are drawn too.
    if (name.isEmpty()) {
        doc = calibrationPage();
    } else {
        const LoadedTemplate t = loadTemplate(ctx.appDir, name);
        doc = calibrationPage(&t.tpl, name);
    }
    QString error;
    // The format follows the suffix of --out: page.PNG gives png, while page.pdf, page.jpg or a
    // name without a suffix give pdf.
    const QString format = QFileInfo(out).suffix().toLower() == QLatin1String("png") ? QStringLiteral("png") : QStringLiteral("pdf");
    QStringList written;
    // The calibration is applied to the page itself, so a printed page shows where the current
    // offset and scale put the grid.
    if (!exportPrint(calibrated(doc, calibration), format, out, &written, &error))
        throw CliError(error);
    for (const QString &f : written)
        ctx.out << f << Qt::endl;
    return 0;
}

int setCalibration(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    bool offsetGiven = false, scaleGiven = false;
    const QString offset = takeOption(rest, QStringLiteral("--offset"), &offsetGiven);
    const QString scale = takeOption(rest, QStringLiteral("--scale"), &scaleGiven);
    if (rest.size() != 1 || rest.first().trimmed().isEmpty())
        throw CliError(QStringLiteral("用法：calibration set PRINTER --offset X,Y [--scale SX,SY]"));
    const QString config = ctx.appDir + QStringLiteral("config.ini");
    // Starting from the stored profile lets either option be left out: calibration set A --scale
    // 1.02,0.98 keeps A's stored offset. The name is checked trimmed but stored as typed.
    PrintCalibration c = calibrationFor(config, rest.first());
    if (offsetGiven && !parseOffset(offset, &c.offsetXMm, &c.offsetYMm))
        throw CliError(QStringLiteral("--offset 要写成 X,Y（毫米，-100 到 100）：%1").arg(offset));
    if (scaleGiven) {
        double sx = 1, sy = 1;
        // The scale reuses the X,Y parser, so it must pass that parser's own checks as well as the
        // 0.9 to 1.1 range here; 1.02,0.98 passes and 1.2,1 fails.
        if (!parseOffset(scale, &sx, &sy) || sx < 0.9 || sx > 1.1 || sy < 0.9 || sy > 1.1)
            throw CliError(QStringLiteral("--scale 要写成 SX,SY（0.9 到 1.1）：%1").arg(scale));
        c.scaleX = sx;
        c.scaleY = sy;
    }
    if (!saveCalibration(config, rest.first(), c))
        throw CliError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(config)));
    ctx.out << QStringLiteral("%1：X 偏移 %2 毫米，Y 偏移 %3 毫米，X 比例 %4，Y 比例 %5")
                   .arg(rest.first())
                   .arg(c.offsetXMm)
                   .arg(c.offsetYMm)
                   .arg(c.scaleX)
                   .arg(c.scaleY)
            << Qt::endl;
    return 0;
}

int listCalibrations(CliContext &ctx, const QStringList &)
{
    const QString config = ctx.appDir + QStringLiteral("config.ini");
    const QStringList printers = calibratedPrinters(config);
    // With no stored profile the message is printed, the loop does nothing and the command still
    // returns 0.
    if (printers.isEmpty())
        ctx.out << QStringLiteral("没有打印机校准设置") << Qt::endl;
    for (const QString &p : printers) {
        const PrintCalibration c = calibrationFor(config, p);
        ctx.out << QStringLiteral("%1：X 偏移 %2 毫米，Y 偏移 %3 毫米，X 比例 %4，Y 比例 %5")
                       .arg(p)
                       .arg(c.offsetXMm)
                       .arg(c.offsetYMm)
                       .arg(c.scaleX)
                       .arg(c.scaleY)
                << Qt::endl;
    }
    return 0;
}

int writeTemplates(CliContext &ctx, const QStringList &args)
{
    QStringList rest = args;
    const bool force = takeFlag(rest, QStringLiteral("--force"));
    if (!rest.isEmpty())
        throw CliError(QStringLiteral("不认识的参数：%1").arg(rest.join(QLatin1Char(' '))));
    // Paths are made by joining the folder and the name, so templateFolder is expected to end with
    // a separator; mkpath also succeeds when the folder already exists.
    const QString folder = templateFolder(ctx.appDir);
    if (!QDir().mkpath(folder))
        throw CliError(QStringLiteral("不能建立文件夹：%1").arg(QDir::toNativeSeparators(folder)));
    int written = 0, kept = 0;
    for (const QString &name : defaultTemplateNames()) {
        const QString path = folder + name + QStringLiteral(".xml");
        if (QFileInfo::exists(path) && !force) {
            ctx.out << QStringLiteral("保留 %1").arg(QDir::toNativeSeparators(path)) << Qt::endl;
            ++kept;
            continue;
        }
        // QSaveFile writes to a temporary file and only commit replaces the target, so a failed
        // write leaves any old template intact. The first failure stops the loop, keeps the files
        // already written and skips the summary.
        QSaveFile f(path);
        const QByteArray text = defaultTemplateText(name);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
            throw CliError(QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)));
        ctx.out << QStringLiteral("写入 %1").arg(QDir::toNativeSeparators(path)) << Qt::endl;
        ++written;
    }
    ctx.out << QStringLiteral("写入 %1 个模板，保留 %2 个").arg(written).arg(kept) << Qt::endl;
    return 0;
}

int checkTemplates(CliContext &ctx, const QStringList &)
{
    // A missing folder gives an empty list, which ends in the same message as an empty folder.
    const QDir folder(templateFolder(ctx.appDir));
    // Every entry named like a template, also one that is no regular file: the print would meet it too.
    const QStringList files =
        folder.entryList({QStringLiteral("*.xml")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int problems = 0;
    for (const QString &file : files) {
        const QString path = folder.filePath(file);
        const QString shown = QDir::toNativeSeparators(path);
        try {
            const TemplateCheck check = checkTemplateFile(ctx.appDir, path);
            for (const QString &w : check.warnings)
                errorStream() << QStringLiteral("警告：") << w << Qt::endl;
            // A file with any number of warnings counts as one problem. A used file with warnings
            // gets no line on the standard output, while an unused one is reported as correct even
            // when it has warnings.
            if (!check.warnings.isEmpty())
                ++problems;
            if (!check.used)
                ctx.out << QStringLiteral("正确 %1（没有打印使用这个文件名）").arg(shown) << Qt::endl;
            else if (check.warnings.isEmpty())
                ctx.out << QStringLiteral("正确 %1").arg(shown) << Qt::endl;
        } catch (const UserError &e) {
            // A template error names file, line and reason; an amount that cannot be written in words
            // is named with the file here.
            const QString message = e.message();
            // The file is added only when the message does not already contain its shown path, so
            // it is never named twice. Only UserError is caught; any other exception ends the
            // whole check.
            errorStream() << (message.contains(shown) ? message : QStringLiteral("模板 %1：%2").arg(shown, message)) << Qt::endl;
            ++problems;
        }
    }
    if (files.isEmpty())
        ctx.out << QStringLiteral("%1 中没有模板文件，打印使用程序内的默认模板").arg(QDir::toNativeSeparators(folder.path())) << Qt::endl;
    // Exit code 1 when any file had warnings or an error, and 0 otherwise, including when there
    // were no files.
    return problems == 0 ? 0 : 1;
}

// Registers six commands; only print uses Access::AccountSet, while the calibration and template
// commands use Access::None.
void registerPrintCommands(CommandTable &table)
{
    table.addCommand(
        {{QStringLiteral("print")},
         QStringLiteral("NUMBER --format pdf|png|html|xlsx|txt --out FILE [--offset X,Y | --printer NAME]"),
         QStringLiteral(
             "按单据的打印模板把单据打印到文件（单据种类由编号决定）；--offset 按毫米平移（套打校准），--printer 用该打印机的校准设置"),
         Access::AccountSet,
         1,
         -1,
         printDocument});
    table.addCommand({{QStringLiteral("print-calibration")},
                      QStringLiteral("--out FILE [--template NAME] [--offset X,Y | --printer NAME]"),
                      QStringLiteral("打印校准页（毫米网格、已知位置的十字、模板的字段框）到 PDF 或 PNG 文件"),
                      Access::None,
                      0,
                      -1,
                      printCalibrationPage});
    table.addCommand({{QStringLiteral("calibration"), QStringLiteral("set")},
                      QStringLiteral("PRINTER --offset X,Y [--scale SX,SY]"),
                      QStringLiteral("保存一台打印机的套打校准（存于程序文件夹的 config.ini）"),
                      Access::None,
                      1,
                      -1,
                      setCalibration});
    table.addCommand({{QStringLiteral("calibration"), QStringLiteral("list")},
                      QString(),
                      QStringLiteral("列出各打印机的套打校准"),
                      Access::None,
                      0,
                      0,
                      listCalibrations});
    table.addCommand({{QStringLiteral("templates"), QStringLiteral("write")},
                      QStringLiteral("[--force]"),
                      QStringLiteral("把每个默认打印模板写入程序文件夹的 reports/（已有文件保留，除非给出 --force）"),
                      Access::None,
                      0,
                      1,
                      writeTemplates});
    table.addCommand(
        {{QStringLiteral("templates"), QStringLiteral("check")},
         QString(),
         QStringLiteral("检查 reports/ 中的每个模板文件，与打印时相同：读取、字段、用样例数据试排版（图片、页数和元素数的限度）；"
                        "逐个报告错误和警告（文件、行、原因），有错或警告时退出码为 1"),
         Access::None,
         0,
         0,
         checkTemplates});
}

} // namespace

VELMORA_CLI_GROUP(registerPrintCommands)

} // namespace velmora::cli
