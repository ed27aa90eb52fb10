/*
 * Turns a record's flat list of numbers into waypoints, three consecutive values each, replacing
 * any earlier list, and hands them out by index with a bounds check.
 */
#include "World/Path.h"

#include "World/ObjectRecords.h"

Path::Path(int recordType) : Transformation(recordType) {}

void Path::Load(const Structs::Path& record, duz::collada::CColladaFactory*)
{
    LoadHead(record);
    const int n = record.waypointCount();
    m_waypoints.clear();
    m_waypoints.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Waypoint 2, for example, takes values[6], values[7] and values[8].
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        m_waypoints.emplace_back(static_cast<float>(record.values[at]), static_cast<float>(record.values[at + 1]),
                                 static_cast<float>(record.values[at + 2]));
    }
}

bool Path::getWaypoint(int i, duz::core::vector3df& out) const
{
    if (i < 0 || i >= getSize())
        return false;
    out = m_waypoints[static_cast<std::size_t>(i)];
    return true;
}
