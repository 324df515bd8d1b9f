#pragma once

#include <QStringList>

namespace velmora {

class Database;

namespace reports {

// The stock reports read alike: per goods, the values 存货查询(按货位) shows per warehouse add up to
// the value 存货一览表 shows, and the closing amounts of 货品进销一览表 over all days add up to the same
// total. One text per disagreement, empty when they agree.
QStringList stockValueMismatches(Database &db);

} // namespace reports
} // namespace velmora
