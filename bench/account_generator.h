#pragma once

#include "documents/demo_data.h"

#include <QString>
#include <functional>
#include <memory>

namespace velmora {

class Database;

// Writes planned documents straight into an empty account set, row for row what the save path would
// write for them (master data numbered on the trade day in the order the save path numbers it,
// document numbers, heads, lines, balance rows, T_Stock with its unit values and stock values, T_Seqn),
// but in large multi-row inserts inside a few big transactions.
class DirectAccountWriter
{
public:
    DirectAccountWriter(Database &db, const QString &operatorName);
    ~DirectAccountWriter();

    void write(Document doc);
    // Writes what is still buffered, then T_Stock and T_Seqn.
    void finish();

    qint64 documents() const;
    qint64 lines() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Plans and writes a whole account set; progress(documents) now and then.
void generateAccountSet(Database &db, const PlanScale &scale, const QString &operatorName,
                        const std::function<void(qint64)> &progress = {});

} // namespace velmora
