#include "app/input_method_widget.h"

#include <QLineEdit>
#include <QWidget>

namespace velmora {

void applyInputMethod(QWidget *window, const QString &imeName)
{
    const auto edits = window->findChildren<QLineEdit *>();
    for (QLineEdit *edit : edits) {
        if (edit->isReadOnly())
            continue;
        const Qt::InputMethodHints hints = edit->inputMethodHints();
        if (hints & (Qt::ImhFormattedNumbersOnly | Qt::ImhDigitsOnly)) {
            edit->setInputMethodHints(hints | Qt::ImhNoPredictiveText);
            continue;
        }
        // The line edits of pick lists are covered here too: they are where Chinese names are typed.
        edit->setAttribute(Qt::WA_InputMethodEnabled, true);
        edit->setProperty("ime", imeName);
    }
}

} // namespace velmora
