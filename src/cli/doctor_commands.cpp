/*
 * Registers doctor, which needs no account set. It prints every check's line and exits 1 when any
 * line is a Problem; notices alone leave it at 0.
 */
#include "cli/commands.h"
#include "cli/doctor.h"

namespace velmora::cli {

namespace {

int runDoctorCommand(CliContext &ctx, const QStringList &)
{
    bool wrong = false;
    for (const DoctorLine &line : runDoctor(ctx.appDir)) {
        ctx.out << line.line() << Qt::endl;
        wrong = wrong || line.finding == Finding::Problem;
    }
    return wrong ? 1 : 0;
}

void registerDoctorCommands(CommandTable &table)
{
    table.addCommand(
        {{QStringLiteral("doctor")},
         QString(),
         QStringLiteral(
             "检查本机的安装：config.ini、数据库服务器、中文字体、Qt 中文翻译、数据库驱动、数据文件夹的权限，每项一行；有错误时退出码为 1"),
         Access::None,
         0,
         0,
         runDoctorCommand});
}

} // namespace

VELMORA_CLI_GROUP(registerDoctorCommands)

} // namespace velmora::cli
