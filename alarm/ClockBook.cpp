/*
 * Keeps a list in which position decides the visible id and a counter hands out lasting keys. Keys
 * start at 1, so CClockList can use 0 for no row. Pointers from Find or Items hold only until the
 * list next changes.
 */
#include "alarm/ClockBook.h"

void CClockBook::Assign(const std::vector<stTimeItem>& items) {
    m_items.clear();
    Prepend(items);
}

// With keys 1 and 2 in the book, two older reminders get keys 3 and 4 but stand in front, with ids
// 1 and 2.
void CClockBook::Prepend(const std::vector<stTimeItem>& older) {
    std::vector<stTimeItem> items = older;
    for (stTimeItem& item : items) item.key = m_nextKey++;
    items.insert(items.end(), m_items.begin(), m_items.end());
    m_items.swap(items);
    Renumber();
}

unsigned CClockBook::Add(const stTimeItem& values) {
    stTimeItem item = values;
    item.key = m_nextKey++;
    // Counted before the append: the third reminder gets id 3.
    item.strId.Format(L"%d", static_cast<int>(m_items.size() + 1));
    m_items.push_back(item);
    return item.key;
}

bool CClockBook::Replace(unsigned key, const stTimeItem& values) {
    for (stTimeItem& item : m_items) {
        if (item.key != key) continue;
        item.strRepeat = values.strRepeat;
        item.strHour = values.strHour;
        item.strMinute = values.strMinute;
        item.strContent = values.strContent;
        return true;
    }
    return false;
}

bool CClockBook::Remove(unsigned key) {
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key != key) continue;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        Renumber();
        return true;
    }
    return false;
}

const stTimeItem* CClockBook::Find(unsigned key) const {
    for (const stTimeItem& item : m_items) {
        if (item.key == key) return &item;
    }
    return nullptr;
}

void CClockBook::Renumber() {
    for (size_t i = 0; i < m_items.size(); ++i) m_items[i].strId.Format(L"%d", static_cast<int>(i + 1));
}
