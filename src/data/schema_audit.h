#pragma once

#include <QStringList>

namespace velmora {

class Database;

// The objects of an account set that this program did not make: tables, views, indexes and triggers
// (on PostgreSQL also functions, rules, row policies and event triggers) that the schema of this
// version does not have, and views, triggers and functions of the program's own names whose definition
// is not the program's. Code planted in the books that way would run on every save or print: `check`
// reports it, and a restore leaves it behind. One text per object, empty when there is none.
QStringList foreignSchemaObjects(Database &db);

} // namespace velmora
