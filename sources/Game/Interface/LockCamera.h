// The lock-on camera: behind and to the right of the player on the line
// from the player's target through the player, looking at the target.
#pragma once

#include "Interface/Camera.h"

class LockCamera final : public Camera
{
public:
    enum
    {
        Distance = 300,
        Shoulder = 80,
        Height = 150,
        TargetHeight = 120
    };

    explicit LockCamera(LevelObject* target) { init(target, 0); }
    ~LockCamera() = default;

    //! target: the player's character; the parameter plays no part.
    void init(LevelObject* target, int parameter) override;
    void update(float seconds) override;
    void debug(duz::video::IVideoDriver*) override {}

private:
    //! Without the player or its target the viewpoint stays.
    void place();

    LevelObject* m_target = nullptr;
};
