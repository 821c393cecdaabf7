// SPDX-License-Identifier: MIT
#include "traffic/TrafficFilter.h"

TrafficMatch::TrafficMatch(const TrafficFilter &filter, const TrafficTerm &term)
{
    // The kind table is filled only when a direction or link is chosen. Entry d*4+l is true when
    // each choice is either unset or equal. With only direction d chosen, entries d*4 to d*4+3 are
    // true.
    if (filter.direction || filter.link) {
        m_restricted = true;
        for (int d = 0; d < 4; ++d) {
            for (int l = 0; l < 4; ++l) {
                m_kinds[d * 4 + l] =
                    (!filter.direction || int(*filter.direction) == d) && (!filter.link || int(*filter.link) == l);
            }
        }
    }
    if (filter.matchingTerm)
        addTerm(term);
}

TrafficMatch TrafficMatch::find(const TrafficFilter &shown, const TrafficTerm &shownTerm, const TrafficTerm &term)
{
    TrafficMatch match(shown, shownTerm);
    match.addTerm(term);
    return match;
}

void TrafficMatch::addTerm(const TrafficTerm &term)
{
    if (term.isEmpty() || !term.isValid())
        return;
    // The first term added takes slot 0 and a second takes slot 1. Empty or invalid terms are
    // never stored.
    m_terms[m_terms[0].isEmpty() ? 0 : 1] = term;
    m_hasTerm = true;
}

bool TrafficMatch::admits(TrafficRow::Direction direction, TrafficRow::Link link, QStringView text) const
{
    if (!admitsKind(direction, link))
        return false;
    if (!m_hasTerm)
        return true;
    const bool notice = direction == TrafficRow::Direction::Notice;
    for (const TrafficTerm &term : m_terms) {
        // Every non-empty term must match the text, and each is told whether the row is a notice.
        if (!term.isEmpty() && !term.matches(text, notice))
            return false;
    }
    return true;
}
