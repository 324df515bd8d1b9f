/*
 * Supplies the base reset of the condition windows and the small widget factories they share, so
 * that fonts, pick lists, date pickers and labels look the same in every window.
 */
#include "reports/report_condition_widget.h"

#include "app/string_grid_widget.h"
#include "documents/pick_list_widget.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

bool ReportConditionWidget::resetInputs()
{
    // The base version returns true whatever ClearInputs finds.
    ClearInputs(this);
    return true;
}

namespace condition_ui {

QFont songtiFont(const QFont &base, int pixelSize, bool bold)
{
    QFont f = base;
    // 宋体 where the machine has it, else the application's CJK font.
    QStringList families{QStringLiteral("宋体"), QStringLiteral("SimSun")};
    families << base.families();
    if (families.size() == 2)
        families << base.family();
    f.setFamilies(families);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

PickList *pickList(QWidget *parent)
{
    auto *box = new PickList(parent);
    box->setAcceptsNewNames(false);
    box->setMinimumWidth(140);
    return box;
}

void setItems(PickList *box, const QStringList &items)
{
    box->setPlainItems(items);
    // The text is cleared after filling, so no entry starts chosen and the filter starts empty.
    box->setText(QString());
}

void setItems(PickList *box, LookupList *list)
{
    box->bindList(list);
    box->setText(QString());
}

QDateEdit *datePicker(QWidget *parent)
{
    auto *edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QLabel *headerStrip(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("Panel1"));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedHeight(31);
    label->setFont(songtiFont(label->font(), 19, true));
    label->setStyleSheet(QStringLiteral("color: green;"));
    return label;
}

QLabel *blueValue(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: blue;"));
    // The value can be selected and copied but not edited.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString boxText(const QComboBox *box)
{
    return box->currentText();
}

} // namespace condition_ui

} // namespace velmora
