// A marker with a trigger radius, shown while the camera is within 10000
// world units: it then sits in list 0 (and holds a pooled node), otherwise
// in list 1. Missions enable and disable it; disabled it sits in list 2.
#pragma once

#include "World/Transformation.h"

namespace Structs
{
struct Checkpoint;
}

class Checkpoint : public Transformation
{
public:
    enum
    {
        //! Squared distance from the camera within which it shows.
        SHOW_DISTANCE_SQ = 100000000
    };

    explicit Checkpoint(int recordType = 6);
    //! As the marker's, then the node's first animator plays clip 0 in a
    //! loop.
    duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data) override;
    ~Checkpoint() override = default;
    //! Stores the position and moves the node, when there is one.
    void SetPosition(const duz::core::vector3df& position) override;
    //! Shows or hides by the camera's distance, then the base's update.
    void Update(int ms) override;
    //! The base's enable.
    void enable() override;
    //! Pooled node grabbed, flag 0x2 set, moved to list 0.
    virtual void show();
    //! Pooled node dropped, flag 0x2 cleared, moved to list 1.
    virtual void hide();

    //! The marker, then radius, stored values and flag.
    void Load(const Structs::Checkpoint& record);

    int getRadius() const { return m_radius; }
    int getFirstStoredValue() const { return m_firstStored; }
    int getSecondStoredValue() const { return m_secondStored; }
    bool getStoredFlag() const { return m_storedFlag; }

    //! The contact tutorial has been shown this run.
    static bool s_bTutoCallContact;
    //! The contact's checkpoint and the texts of its one-time tutorial.
    enum
    {
        CONTACT_METATYPE = 26,
        TUTORIAL_CONTACT_TITLE = 12414,
        TUTORIAL_CONTACT_TEXT = 12415
    };

private:
    void moveToList(int list);

    std::int32_t m_radius = 0;
    std::int32_t m_secondStored = -1;
    std::int32_t m_firstStored = -1;
    bool m_storedFlag = false;
};
