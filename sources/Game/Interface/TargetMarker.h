// The player's arrow on the minimap and on the map screen: a shadow frame
// and an arrow frame of the HUD bank, centred on a screen point and turned
// together about it. Its users write the angle, the point and the
// visibility before drawing.
#pragma once

class ASprite;

class TargetMarker
{
public:
    //! The one marker, made on first use.
    static TargetMarker* getInstance();
    //! Deletes the marker, so that the next getInstance makes a fresh one
    //! (test fixtures).
    static void resetInstance();

    //! No bank, angle and point 0, visible.
    TargetMarker() = default;

    //! The bank (not owned) and the two frames; the minimap passes the HUD
    //! bank with arrow 6 and shadow 7.
    void init(ASprite* bank, int arrowFrame, int shadowFrame);
    //! Visible: the shadow 2 pixels right and down of the point, then the
    //! arrow on it, each centred by its first module's size and both turned
    //! by the angle (clockwise on screen) about the point, over whatever 2D
    //! transform was in force, which is put back afterwards.
    void draw() const;

    ASprite* sprite = nullptr;
    int arrowFrame = 0;
    int shadowFrame = 0;
    //! Radians.
    float angle = 0;
    //! The screen point the arrow is centred on and turns about.
    int x = 0;
    int y = 0;
    bool visible = true;
};
