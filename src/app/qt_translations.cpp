#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace velmora {

bool installQtTranslations(QCoreApplication &app)
{
    // Every screen is Simplified Chinese whatever the system's language is.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    // qtbase covers the widgets; "qt" is the bundle some installations ship instead.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *bundle : {"qtbase", "qt"}) {
        if (translator->load(chinese, QLatin1String(bundle), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace velmora
