// SPDX-License-Identifier: MIT
#pragma once

#include "traffic/TrafficRow.h"
#include "traffic/TrafficTerm.h"

#include <optional>

// Which rows the traffic list shows: only one direction (received, sent or
// notices), only one link, only the rows that hold the find term; alone or
// combined. All rows when nothing is chosen. It lives as long as the run:
// the next start shows every row again.
struct TrafficFilter
{
    std::optional<TrafficRow::Direction> direction;
    std::optional<TrafficRow::Link> link;
    // Only the rows that hold the find term (the term itself is the find bar's).
    bool matchingTerm = false;

    bool isOn() const { return direction || link || matchingTerm; }
    bool operator==(const TrafficFilter &other) const = default;
};

// A filter with its term, ready to be asked of a row many millions of times.
class TrafficMatch
{
public:
    // Every row.
    TrafficMatch() = default;
    // The rows a filter lets through; `term` counts only when the filter
    // asks for it, and an empty or unfinished term then lets every row through.
    TrafficMatch(const TrafficFilter &filter, const TrafficTerm &term);
    // The rows that are shown (`shown`) and hold `term`: what Find looks for.
    static TrafficMatch find(const TrafficFilter &shown, const TrafficTerm &shownTerm, const TrafficTerm &term);

    bool everyRow() const { return !m_restricted && !m_hasTerm; }
    bool admitsKind(TrafficRow::Direction direction, TrafficRow::Link link) const
    {
        return !m_restricted || m_kinds[index(direction, link)];
    }
    bool admits(TrafficRow::Direction direction, TrafficRow::Link link, QStringView text) const;
    bool admitsSingle(TrafficRow::Direction direction, TrafficRow::Link link, char16_t unit) const
    {
        return admitsKind(direction, link) &&
               (!m_hasTerm || termsMatchSingle(unit, direction == TrafficRow::Direction::Notice));
    }
    // Whether a row without text (an empty message) can pass.
    bool admitsEmpty(TrafficRow::Direction direction, TrafficRow::Link link) const
    {
        return admitsKind(direction, link) && !m_hasTerm;
    }
    bool admits(const TrafficRow &row) const { return admits(row.direction, row.link, row.text); }

private:
    static int index(TrafficRow::Direction direction, TrafficRow::Link link) { return int(direction) * 4 + int(link); }
    bool termsMatchSingle(char16_t unit, bool notice) const
    {
        return (m_terms[0].isEmpty() || m_terms[0].matchesSingle(unit, notice)) &&
               (m_terms[1].isEmpty() || m_terms[1].matchesSingle(unit, notice));
    }
    void addTerm(const TrafficTerm &term);

    bool m_restricted = false;
    bool m_kinds[16] = {};
    bool m_hasTerm = false;
    // A row must hold both (either may be empty): the filter's and Find's.
    TrafficTerm m_terms[2];
};
