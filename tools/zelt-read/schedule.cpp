// Starts of the rounds of readings.
#include "tools/zelt-read/schedule.h"

namespace zelt_read {

SteadyTime Schedule::next_start(SteadyTime now) {
    ++m_slot;
    if (m_interval.count() > 0 && m_first_start + m_interval * m_slot < now)
        m_slot = (now - m_first_start) / m_interval + 1;
    return m_first_start + m_interval * m_slot;
}

} // namespace zelt_read
