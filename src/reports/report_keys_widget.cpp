/*
 * Gives each report tool-bar action its shortcuts and writes their names into its tool tip after
 * the action's text.
 */
#include "reports/report_keys_widget.h"

#include <QAction>
#include <QKeySequence>

namespace velmora {

namespace {

void giveKeys(QAction *action, const QList<QKeySequence> &keys, const QStringList &also = {})
{
    // A missing action is skipped, so any of the four may be nullptr.
    if (!action)
        return;
    action->setShortcuts(keys);
    QStringList names;
    for (const QKeySequence &k : keys)
        names << k.toString(QKeySequence::NativeText);
    names << also;
    // The "&" letters are removed and the keys follow in brackets, joined by a full-width comma:
    // "查找 (F3，Ctrl+F)", or "退出 (Alt+Q，Esc)" with the extra name last.
    QString caption = action->text().trimmed();
    caption.remove(QLatin1Char('&'));
    action->setToolTip(caption + QStringLiteral(" (") + names.join(QStringLiteral("，")) + QLatin1Char(')'));
}

} // namespace

void giveReportKeys(QAction *search, QAction *reset, QAction *exportAction, QAction *quit)
{
    giveKeys(search, {QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_F)});
    giveKeys(reset, {QKeySequence(Qt::CTRL | Qt::Key_R)});
    giveKeys(exportAction, {QKeySequence(Qt::CTRL | Qt::Key_E)});
    // Esc is the window's own key (it closes every dialog); it is only named here.
    giveKeys(quit, {QKeySequence(Qt::ALT | Qt::Key_Q)}, {QStringLiteral("Esc")});
}

} // namespace velmora
