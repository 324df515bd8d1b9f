#pragma once

#include <QDate>

namespace velmora {

// "Today" for numbering and month-based reports. VELMORA_TODAY=YYYY-MM-DD fixes it for scripts and tests.
QDate today();
void setToday(const QDate &date); // an invalid date returns to the system clock

} // namespace velmora
