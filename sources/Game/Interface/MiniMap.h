// The HUD's minimap: a square window of the map picture centred on the
// followed object (the player on foot, its vehicle while driving), turned
// so that the camera's view direction points up and zoomed out with the
// followed object's speed; icons of the tracked objects, a mark of the
// world's +y direction on its rim and the heading arrow in its centre.
// Tapping it raises button type 7, which opens the in-game menu.
#pragma once

#include "Interface/VirtualButton.h"

#include "core/position2d.h"
#include "core/rect.h"
#include "core/vector3d.h"

#include <vector>

class AnimObject;
class LevelObject;

class MiniMap : public VirtualButton
{
public:
    struct TrackableObject
    {
        //! Not owned.
        LevelObject* object;
        //! Owned; on the minimap's bank.
        AnimObject* icon;
        //! The icon's animation advances.
        bool animated;
    };

    //! A button of type 7 on frame whose touch region is shrunk by the
    //! margin; the target marker gets the arrow and shadow frames. The HUD
    //! builds it with frames 5, 6, 7 and 22.
    MiniMap(ASprite* bank, int frame, int arrowFrame, int shadowFrame, int northFrame);
    ~MiniMap() override;

    //! An object whose minimap icon is not -1 and that is not tracked yet
    //! gets an entry with a new icon animation.
    void registerForMapTracking(LevelObject* object, bool animated);
    //! The object's first entry and its icon go; nothing for an object
    //! without an icon.
    void deregisterForMapTracking(LevelObject* object);
    void deregisterAllForMapTracking();
    //! Every minimap forgets the object (its destructor calls this, so an
    //! object deleted while tracked, such as a despawned car a script
    //! marked, is never drawn from freed memory).
    static void forgetEverywhere(const LevelObject* object);

    //! The touches as a button's; then, following an object and visible,
    //! the zoom for its speed and the animated icons one step on.
    void update(double ms) override;
    //! The map window, the frame, the +y mark, the icons and the arrow.
    void draw2d() const override;

    //! Where a world point (or a direction) lies on the screen.
    duz::core::position2d<int> _calculateXYOffset(const duz::core::vector3df& point,
                                                  const duz::core::rect<int>& window, bool isDirection,
                                                  bool hideOutside) const;

    //! The rim position of angle a (radians clockwise from the view
    //! direction) on the square inset by the margin, in module-local
    //! pixels: angle 0 at the top middle.
    duz::core::position2d<int> rimPosition(float a, int w, int h) const;

    const std::vector<TrackableObject>& getTrackedObjects() const { return trackedObjects; }
    float getZoom() const { return zoom; }

    std::vector<TrackableObject> trackedObjects;
    //! Not owned; the control manager, the city's loading and the game's
    //! reset store it directly.
    LevelObject* centreObject = nullptr;
    int margin = 18;
    float zoom = 1.0f;
    float lowSpeed = 30;
    float highSpeed = 100;
    float nearZoom = 1.5f;
    float farZoom = 2.5f;
    int northFrame;

private:
    //! The camera's view direction in the horizontal plane, not normalised;
    //! while the camera looks straight down (or there is none) the last
    //! direction it had, so that the map keeps its last angle.
    duz::core::vector3df viewDirection() const;

    mutable duz::core::vector3df m_lastView{0, 1, 0};
};
