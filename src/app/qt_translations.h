#pragma once

class QCoreApplication;

namespace velmora {

// Qt's own texts in Chinese: the buttons of standard boxes (确定, 取消), file, colour, font and print
// dialogs and the context menus of text fields (复制, 粘贴, 全选). Loaded from the Qt installation's
// translations folder (Debian: qt6-translations-l10n). False when no translation was found there; the
// program then runs with Qt's English texts.
bool installQtTranslations(QCoreApplication &app);

} // namespace velmora
