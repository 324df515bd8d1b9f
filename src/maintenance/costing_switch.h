#pragma once

#include "data/costing.h"

#include <QString>
#include <functional>

namespace velmora {

class Session;

struct CostingSwitchResult
{
    bool ok = false;
    QString message;  // what the user is told
    QString copyPath; // the safety copy taken before re-costing
    int changedLines = 0;
};

// Switches the account set's costing method: takes a verified safety copy of the account set into
// data/backup/ (as every maintenance command does), then, in one transaction, stores the method, re-costs every goods and
// rebuilds the stock summary (whose valuation follows the method). progress(done, total) per goods.
// Nothing changes when the copy cannot be made or verified, or the re-costing fails.
CostingSwitchResult switchCostingMethod(Session &s, CostingMethod to, const std::function<void(int, int)> &progress = {});

} // namespace velmora
