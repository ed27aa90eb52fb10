// One situation's HUD (walking, driving, sniper, camera): the set of HUD
// elements it shows, one bit per element or element group as the HUD
// manager numbers them.
#pragma once

class CHudManager;

class IHud
{
public:
    //! Shows the elements its mask names and sets visible.
    virtual void show() = 0;
    //! Hides its elements and clears visible.
    virtual void hide() = 0;
    virtual bool isVisible() const { return visible; }
    //! Only the walking HUD answers true.
    virtual bool isWalkingHud() const { return false; }

    bool visible = false;
    unsigned elementMask = 0;
    //! The manager whose elements it shows; not owned.
    CHudManager* owner = nullptr;

protected:
    // Never deleted through this interface.
    ~IHud() = default;
};
