/*
 * Hides an effect's node; the user data must be an ISceneNode pointer.
 */
#include "Gameplay/WepaonAnimCallback.h"

#include "scene/ISceneNode.h"

void WepaonAnimCallback(duz::scene::ITimelineController*, void* userData)
{
    if (userData)
        static_cast<duz::scene::ISceneNode*>(userData)->setVisible(false);
}
