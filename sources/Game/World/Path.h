// A named list of waypoints that AI drivers and walkers follow.
#pragma once

#include "World/Transformation.h"

#include <vector>

namespace Structs
{
struct Path;
}

class Path : public Transformation
{
public:
    explicit Path(int recordType = 14);
    ~Path() override = default;

    //! The head (scene from the game's factory), then one waypoint per
    //! whole triple of values.
    void Load(const Structs::Path& record, duz::collada::CColladaFactory* factory);

    int getSize() const { return static_cast<int>(m_waypoints.size()); }
    //! False (out untouched) outside 0 .. count - 1.
    bool getWaypoint(int i, duz::core::vector3df& out) const;

private:
    std::vector<duz::core::vector3df> m_waypoints;
};
