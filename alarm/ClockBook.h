#pragma once
// The reminders in creation order, as the main dialog keeps them. Every
// reminder gets a key when it enters the book; deletions renumber the ids
// 1..N but never the keys, so an operation that began before a deletion (an
// edit dialog left open while a reminder fired) still finds its reminder,
// or finds that it is gone.

#include <vector>

#include "alarm/ClockStore.h"

class CClockBook {
public:
    const std::vector<stTimeItem>& Items() const { return m_items; }
    bool IsEmpty() const { return m_items.empty(); }
    size_t Count() const { return m_items.size(); }

    // Replaces the whole book (as loaded from the file): new keys, ids 1..N.
    void Assign(const std::vector<stTimeItem>& items);
    // Puts older reminders (a file read only now) before the book's own:
    // new keys for them, the book's keys kept, ids 1..N.
    void Prepend(const std::vector<stTimeItem>& older);
    // Appends a reminder with the id count + 1 and a new key; returns the key.
    unsigned Add(const stTimeItem& values);
    // Takes repeat, hour, minute and task of `values`; id and key stay.
    // False when no reminder has the key any more.
    bool Replace(unsigned key, const stTimeItem& values);
    // Removes the reminder and renumbers the others; false when it is gone.
    bool Remove(unsigned key);
    // Null when no reminder has the key.
    const stTimeItem* Find(unsigned key) const;

private:
    void Renumber();

    std::vector<stTimeItem> m_items;
    unsigned m_nextKey = 1;
};
