#pragma once

#include <QString>

class QWidget;

namespace velmora {

// The operator's input method (ImeName, 设置输入法) for a window's fields, as far as the platform lets
// a program steer it. On Linux the input method itself (ibus, fcitx) is the desktop's choice and cannot
// be switched to by name from a program; what Qt hands on are hints. So text fields (names, remarks)
// keep the input method enabled and carry the stored name as the property "ime", and figure fields ask
// for plain digits without prediction, which ibus and fcitx answer by typing directly there.
void applyInputMethod(QWidget *window, const QString &imeName);

} // namespace velmora
