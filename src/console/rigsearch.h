#pragma once

#include "riglink/rigrecord.h"

#include <QString>

class RigTableModel;

// Finding rigs in the table by miner name or coin, in the table's current
// order. A rig matches when its value contains the searched text, letters
// without regard to case: an operator types part of a name.
enum class SearchField { Miner, Coin };

enum class SearchOutcome {
    Found,
    NothingFound, // no row matches at all: "没有查询到"
    NoFurther,    // matches exist, none after the last one found: "未找到"
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::NothingFound;
    int row = -1; // the row found
};

// Blank search text matches nothing.
bool rigMatches(const RigRecord& record, SearchField field, const QString& text);

// Remembers the rig found last (by key, so sorting or deleting rows does not
// lose the place). "Next" does not wrap silently: at the end it answers
// NoFurther once and the next search starts again from the top.
class RigSearch {
public:
    explicit RigSearch(const RigTableModel& model) : m_model(model) {}

    // The first match from the top.
    SearchResult findFirst(SearchField field, const QString& text);
    // The next match after the rig found last (from the top when there is
    // none, or when it has left the table).
    SearchResult findNext(SearchField field, const QString& text);

private:
    int scan(int from, int to, SearchField field, const QString& text) const;
    SearchResult found(int row);

    const RigTableModel& m_model;
    RigKey m_last = 0; // 0: none
};
