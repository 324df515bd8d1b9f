/*
 * Builds two modal settings dialogs and registers each under a command name. TSysParamFrm reads
 * four on/off settings from config.ini in the program directory and reads the costing method from
 * the open account set. Its save writes the settings first and changes the costing method only
 * after that write succeeds; the dialog closes only when both steps succeed. TImeFrm lists the
 * input-context plugins found in the toolkit's plugin directory, shows the stored name, and on
 * save writes it to config.ini and to the session. Every config.ini failure goes through guarded,
 * which turns it into a message box.
 */
#include "maintenance/settings_form.h"

#include "app/config.h"
#include "app/form_factory_window.h"
#include "app/message_box_dialog.h"
#include "app/session.h"
#include "app/wait_window.h"
#include "data/costing.h"
#include "maintenance/costing_switch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

ConfigIni openConfig()
{
    // Each call opens config.ini anew, so loading and saving never share one in-memory copy.
    return ConfigIni(ConfigIni::pathIn(session().AppDir));
}

// Runs a settings change; a config.ini that cannot be read or written is reported, not lost silently.
template <typename F>
bool guarded(F f)
{
    // Only UserError is caught here; any other exception passes on to the caller.
    try {
        f();
        return true;
    } catch (const UserError &e) {
        ShowMessageBox(e.message(), MessageKind::Stop);
        return false;
    }
}

} // namespace

TSysParamFrm::TSysParamFrm(QWidget *parent) : TRootFrm(parent)
{
    setWindowTitle(QStringLiteral("系统参数设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    body()->setFixedSize(300, 256);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 24, 24, 16);
    chk = new QCheckBox(QStringLiteral("启用找零功能"), body());
    chkAutoBackup = new QCheckBox(QStringLiteral("退出时自动备份数据(每天一次)"), body());
    chkScanNewLine = new QCheckBox(QStringLiteral("扫码时同一货品另起一行"), body());
    chkLowStock = new QCheckBox(QStringLiteral("登录后提示库存不足的货品"), body());
    cbCosting = new QComboBox(body());
    // The item data is the method's int value, which is what findData and currentData map back to
    // a CostingMethod.
    for (const CostingMethodInfo &m : costingMethods())
        cbCosting->addItem(QString::fromUtf8(m.caption), int(m.method));
    btnOk = new QPushButton(QStringLiteral("确定"), body());
    btnOk->setFlat(true);
    btnOk->setAutoDefault(false);
    layout->addWidget(chk);
    layout->addWidget(chkAutoBackup);
    layout->addWidget(chkScanNewLine);
    layout->addWidget(chkLowStock);
    auto *costing = new QHBoxLayout;
    costing->addWidget(new QLabel(QStringLiteral("成本计算方法:"), body()));
    costing->addWidget(cbCosting, 1);
    layout->addLayout(costing);
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOk);
    layout->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, &TSysParamFrm::save);
    // If config.ini cannot be read, a message is shown and the dialog still opens with all boxes
    // unchecked.
    guarded([this] {
        const ConfigIni config = openConfig();
        chk->setChecked(config.changePanelEnabled());
        chkAutoBackup->setChecked(config.autoBackupEnabled());
        chkScanNewLine->setChecked(config.scanNewLineEnabled());
        chkLowStock->setChecked(config.lowStockNoticeEnabled());
    });
    // The method belongs to the account set: without one open there is nothing to show.
    if (session().AdoConn.isOpen()) {
        try {
            cbCosting->setCurrentIndex(cbCosting->findData(int(costingMethod(session().AdoConn))));
        } catch (const DbError &e) {
            // A disabled box makes saveCosting skip the switch entirely.
            cbCosting->setEnabled(false);
            ShowMessageBox(e.message(), MessageKind::Stop);
        }
    } else {
        cbCosting->setEnabled(false);
    }
}

bool TSysParamFrm::saveCosting()
{
    Session &s = session();
    // Returning true with nothing to do lets save accept the dialog.
    if (!cbCosting->isEnabled() || !s.AdoConn.isOpen())
        return true;
    const auto to = CostingMethod(cbCosting->currentData().toInt());
    // An unchanged method triggers no backup and no recalculation.
    if (to == costingMethod(s.AdoConn))
        return true;
    const QString caption = QString::fromUtf8(costingMethodInfo(to).caption);
    // Declining returns false and the dialog stays open, although the config.ini settings were
    // already saved.
    if (!AskYesNoInfo(QStringLiteral("改为“%1”将先备份账套，再按该方法重新计算所有单据的成本，是否继续？").arg(caption)))
        return false;
    ShowWait(QStringLiteral("正在备份账套……"));
    // The wait text is refreshed every 50 goods and at the last one; with 120 goods it shows 50,
    // 100 and 120.
    const CostingSwitchResult r = switchCostingMethod(s, to, [](int done, int total) {
        if (done % 50 == 0 || done == total)
            ShowWait(QStringLiteral("正在重新计算成本（%1/%2 种货品）……").arg(done).arg(total));
    });
    HideWait();
    ShowMessageBox(r.message, r.ok ? MessageKind::Information : MessageKind::Stop);
    // A failed switch keeps the dialog open so the user can try again or choose another method.
    return r.ok;
}

void TSysParamFrm::save()
{
    // A failed config write stops here, before any costing switch or backup starts.
    if (!guarded([this] {
            ConfigIni config = openConfig();
            config.setChangePanelEnabled(chk->isChecked());
            config.setAutoBackupEnabled(chkAutoBackup->isChecked());
            config.setScanNewLineEnabled(chkScanNewLine->isChecked());
            config.setLowStockNoticeEnabled(chkLowStock->isChecked());
            config.save();
        }))
        return;
    // A DbError can come from reading or switching the method; HideWait clears a wait window that
    // may still be showing.
    try {
        if (saveCosting())
            accept();
    } catch (const DbError &e) {
        HideWait();
        ShowMessageBox(e.message(), MessageKind::Stop);
    }
}

TImeFrm::TImeFrm(QWidget *parent) : TRootFrm(parent)
{
    setWindowTitle(QStringLiteral("输入法设置"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    body()->setFixedSize(329, 161);
    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(24, 24, 24, 16);
    auto *label = new QLabel(QStringLiteral("请选择输入法："), body());
    CBIme = new QComboBox(body());
    CBIme->setEditable(true);
    CBIme->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(CBIme);
    btnOk = new QPushButton(QStringLiteral("确定"), body());
    btnOk->setAutoDefault(false);
    layout->addWidget(label);
    layout->addWidget(CBIme);
    layout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOk);
    layout->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, &TImeFrm::save);
    // The box is editable with NoInsert, so a typed name is kept as the text but never added to
    // the list.
    CBIme->addItems(installedInputMethods());
    // setEditText shows the stored name even when no installed plugin has that name.
    guarded([this] { CBIme->setEditText(openConfig().ime()); });
}

QStringList TImeFrm::installedInputMethods()
{
    QStringList names;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts"));
    const auto files = plugins.entryList({QStringLiteral("lib*platforminputcontextplugin.so")}, QDir::Files, QDir::Name);
    for (QString f : files) {
        // Trace: "libxyzplatforminputcontextplugin.so" loses "lib" here, then the suffix below,
        // leaving "xyz".
        f.remove(0, 3);
        f.chop(int(qstrlen("platforminputcontextplugin.so")));
        // A file named exactly "libplatforminputcontextplugin.so" leaves an empty name and is
        // skipped.
        if (!f.isEmpty() && !names.contains(f))
            names.append(f);
    }
    return names;
}

void TImeFrm::save()
{
    const QString name = CBIme->currentText();
    if (guarded([&] {
            ConfigIni config = openConfig();
            config.setIme(name);
            config.save();
        })) {
        // The session copy changes only after config.ini has been written.
        session().ImeName = name;
        accept();
    }
}

namespace {
// The dialog lives on the stack and exec blocks until it closes.
const FormRegistration sysParamCommand(QStringLiteral("AtSysParam"), [](QWidget *parent) {
    TSysParamFrm form(parent);
    form.exec();
});
const FormRegistration imeCommand(QStringLiteral("AtIme"), [](QWidget *parent) {
    TImeFrm form(parent);
    form.exec();
});
} // namespace

} // namespace velmora
