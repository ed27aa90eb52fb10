// The low-detail copy of the city, compiled into one batch like the main
// city and drawn, through its own drawAll, in the depth slice beyond the
// main camera's far plane with the main manager's camera borrowed for the
// call. The main manager makes it and is its only owner.
#pragma once

#include "World/CCustomSceneManager.h"

class CLowResCitySceneManager : public CCustomSceneManager
{
public:
    CLowResCitySceneManager(duz::video::IVideoDriver* driver, duz::io::IFileSystem* fs,
                            duz::gui::ICursorControl* cursorControl, duz::scene::IMeshCache* cache,
                            duz::gui::IGUIEnvironment* guiEnvironment);
    ~CLowResCitySceneManager() override;

    duz::f32 getNearPlane() const { return m_nearPlane; }
    void setNearPlane(duz::f32 nearPlane) { m_nearPlane = nearPlane; }

    using CCustomSceneManager::drawAll;
    //! Draws the solid batches with the main manager's active camera, its
    //! near value moved to its far value and its far value to this
    //! manager's near plane; everything borrowed is given back.
    virtual void drawAll(duz::scene::ISceneManager* mainManager);

private:
    duz::f32 m_nearPlane = 20000.0f;
};
