#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;

namespace velmora {

class LookupList;
class PickList;

namespace reports {
struct ReportConditions;
}

// A condition window of the report window, embedded in its search panel. It gathers the user's
// conditions; the report logic turns them into SQL.
class ReportConditionWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ReportConditionWidget(QWidget *parent = nullptr) : QWidget(parent) {}

    // Called each time the report window is shown: captions, defaults and pick-list items for the code.
    virtual void prepare(int code) = 0;
    // Writes the boxes this window has into the conditions (the window's BuildCondition).
    virtual void readConditions(int code, reports::ReportConditions &conditions) = 0;
    // 重置: texts and pick lists emptied, dates kept. False for windows without inputs.
    virtual bool resetInputs();
};

// Helpers shared by the condition windows.
namespace condition_ui {
// A filter pick list: finds names by pinyin as the document forms do; a typed name is used as it
// stands and never becomes master data.
PickList *pickList(QWidget *parent);
// Fixed items, the box left empty.
void setItems(PickList *box, const QStringList &items);
// The names of a lookup list, the box left empty.
void setItems(PickList *box, LookupList *list);
QDateEdit *datePicker(QWidget *parent);
QFont songtiFont(const QFont &base, int pixelSize, bool bold);
// The header strip naming the current function: bold green 19-pixel 宋体.
QLabel *headerStrip(QWidget *parent);
QLabel *blueValue(QWidget *parent);
// The box's text as typed or chosen.
QString boxText(const QComboBox *box);
} // namespace condition_ui

} // namespace velmora
