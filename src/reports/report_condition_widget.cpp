#include "reports/report_condition_widget.h"

#include "app/string_grid_widget.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace velmora {

bool ReportConditionWidget::resetInputs()
{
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

QComboBox *pickList(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    box->setMinimumWidth(140);
    box->completer()->setCompletionMode(QCompleter::PopupCompletion);
    box->completer()->setFilterMode(Qt::MatchContains);
    box->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    return box;
}

void setItems(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->clearEditText();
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
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString boxText(const QComboBox *box)
{
    return box->currentText();
}

} // namespace condition_ui

} // namespace velmora
