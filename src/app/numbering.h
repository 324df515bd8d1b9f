#pragma once

#include "data/numbering.h"

namespace velmora {

// The next number on the session's connection.
QString NextBillNumber(const QString &codeText, const QString &kindName, const QString &prefix);

} // namespace velmora
