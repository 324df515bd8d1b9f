/*
 * Keeps one process-wide Session pointer. SessionScope installs its own fresh Session when
 * constructed and puts the previous one back when destroyed, so scopes can nest. session() asserts
 * that a session is installed.
 */
#include "app/session.h"

#include "data/lookup_lists.h"
#include "data/row_sinks.h"

namespace velmora {

namespace {
Session *currentSession = nullptr;
} // namespace

// Both helper objects are created together with the session, so lists() and rowSinks() dereference
// them without a null check.
Session::Session() : m_lists(std::make_unique<LookupLists>()), m_rowSinks(std::make_unique<RowSinks>()) {}

Session::~Session() = default;

LookupLists &Session::lists()
{
    return *m_lists;
}

RowSinks &Session::rowSinks()
{
    return *m_rowSinks;
}

Session &session()
{
    Q_ASSERT(currentSession);
    return *currentSession;
}

bool hasSession()
{
    return currentSession != nullptr;
}

SessionScope::SessionScope() : m_session(std::make_unique<Session>()), m_previous(currentSession)
{
    currentSession = m_session.get();
}

SessionScope::~SessionScope()
{
    currentSession = m_previous;
}

} // namespace velmora
