/*
 * Draws two frames under a temporary rotation of the shared 2D transform, from fields that its
 * users set directly.
 */
#include "Interface/TargetMarker.h"

#include "Core/ASprite.h"
#include "Interface/HudElement.h"

namespace
{
TargetMarker* s_targetMarker = nullptr;
// How far the shadow falls right and down of the arrow.
const int kShadowOffset = 2;
} // namespace

TargetMarker* TargetMarker::getInstance()
{
    if (!s_targetMarker)
        s_targetMarker = new TargetMarker();
    return s_targetMarker;
}

void TargetMarker::resetInstance()
{
    delete s_targetMarker;
    s_targetMarker = nullptr;
}

void TargetMarker::init(ASprite* bank, int arrow, int shadow)
{
    sprite = bank;
    arrowFrame = arrow;
    shadowFrame = shadow;
}

void TargetMarker::draw() const
{
    if (!visible || !sprite)
        return;
    // Kept as a copy, because the shared transform is overwritten next and must be put back for
    // later drawing.
    const duz::core::CMatrix4<float> found = ASprite::s_global_transform;
    ASprite::s_global_transform =
        found * HudElement::screenRotation(angle, static_cast<float>(x), static_cast<float>(y));
    int mx, my, w, h;
    HudElement::firstModuleBox(sprite, shadowFrame, mx, my, w, h);
    // With x at 100 and a width of 21, the shadow goes to 100 - 10 + 2 = 92. The offset lies
    // inside the rotation, so it turns with the arrow.
    sprite->PaintFrame(shadowFrame, x - (w >> 1) + kShadowOffset, y - (h >> 1) + kShadowOffset, 0);
    HudElement::firstModuleBox(sprite, arrowFrame, mx, my, w, h);
    sprite->PaintFrame(arrowFrame, x - (w >> 1), y - (h >> 1), 0);
    ASprite::s_global_transform = found;
}
