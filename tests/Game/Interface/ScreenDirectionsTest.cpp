// Left and right on the screen, input by input: every control that turns
// something, pushed, pressed, turned, tilted or dragged to the right, sends
// the walker, the car or the view to the right of the picture, and to the
// left the other way. Judged where the engine's own view matrix (the one the
// camera pixel test pins to the pixels) draws the walker, the car or what
// lay straight ahead, never by the sign of a value.
#include "ControlFixture.h"

#include "Core/TouchScreenWin32.h"
#include "Interface/FPSCamera.h"

#include "scene/ICameraSceneNode.h"

#include <functional>
#include <string>

using namespace controltest;

namespace
{

const float kHalfPi = 1.5707964f;

//! A view fixed where the engine camera stood: where it draws a point.
struct FrozenView
{
    duz::core::matrix4 view;

    explicit FrozenView(duz::scene::ICameraSceneNode* camera)
    {
        camera->updateAbsolutePosition();
        camera->OnRegisterSceneNode();
        view = camera->getViewMatrix();
    }
    //! The horizontal place of p in the picture: below 0 left of its
    //! centre, above 0 right of it (x over depth, the projection's sign).
    float screenX(const vector3df& p) const
    {
        vector3df v = p;
        view.transformVect(v);
        EXPECT_GT(v.Z, 0.0f) << "in front of the camera";
        return v.Z > 0 ? v.X / v.Z : 0.0f;
    }
};

class ScreenDirectionsTest : public ControlsTest
{
protected:
    //! The camera's picture now.
    FrozenView picture()
    {
        CameraManager* cm = CameraManager::getInstance();
        return FrozenView(cm->getCamera());
    }
    //! Frames of the car, its driver's controls raising what input says.
    void drive(Vehicle* v, int count, const std::function<void()>& input)
    {
        for (int i = 0; i < count; ++i)
        {
            s_now += 16;
            input();
            v->Update(16);
            v->UpdatePhysic(1.0f / 60);
            PhysicAttributes::s_world->Step(1.0f / 60, 10);
            v->stepPhysic();
            v->step();
            animateScene();
        }
    }
};

} // namespace

TEST_F(ScreenDirectionsTest, theWalkerGoesWhereTheStickAndTheSideKeysSend)
{
    // The stick's angle as the widget raises it for a push (the drag widget
    // test pins a push to the right at +pi/2).
    const struct
    {
        const char* what;
        float stickAngle; // used when key is 0
        int key;
        float side; // +1 right, -1 left
    } cases[] = {
        {"stick pushed right", kHalfPi, 0, 1},
        {"stick pushed left", -kHalfPi, 0, -1},
        {"D", 0, 'D', 1},
        {"right arrow", 0, 138, 1},
        {"A", 0, 'A', -1},
        {"left arrow", 0, 137, -1},
    };
    PlayerTest* p = walker(vector3df(0, 0, 0));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        p->Stop();
        p->SetRotation(duz::core::quaternion(0, 0, 0, 1));
        p->SetPosition(vector3df(0, 0, 0));
        animateScene();
        CameraManager* cm = CameraManager::getInstance();
        cm->enterMode(CameraManager::MODE_FOLLOW, p, 0, 0);
        cm->update(16);
        cm->update(16);
        const FrozenView start = picture();
        EXPECT_NEAR(0, start.screenX(p->GetPosition()), 0.05f) << "he starts in the middle";
        if (c.key)
            key(c.key);
        for (int i = 0; i < 40; ++i)
        {
            s_now += 33;
            if (!c.key)
                Events->raise(EvStickMove(c.stickAngle, 1.0f));
            p->Update();
            PhysicAttributes::s_world->Step(0.033f, 10);
            p->UpdateSceneNode();
            animateScene();
        }
        if (c.key)
            key(c.key, false);
        const float x = start.screenX(p->GetPosition());
        EXPECT_GT(x * c.side, 0.1f) << "drawn at " << x;
    }
}

TEST_F(ScreenDirectionsTest, theCarTurnsWhereTheKeysWheelSliderAndTiltSteer)
{
    const struct
    {
        const char* what;
        int key;        // a key held, or 0
        int event;      // or an event raised every frame (wheel, slider), or 0
        float tilt;     // or a tilt (x) held
        float side;     // +1 right, -1 left
    } cases[] = {
        {"D", 'D', 0, 0, 1},
        {"right arrow", 138, 0, 0, 1},
        {"A", 'A', 0, 0, -1},
        {"left arrow", 137, 0, 0, -1},
        {"wheel turned right", 0, EVENT_WHEEL_TURN, 0, 1},
        {"slider pushed right", 0, EVENT_LEFT_RIGHT_STICK_MOVE, 0, 1},
        {"phone's right side lowered", 0, 0, 0.4f, 1},
        {"phone's left side lowered", 0, 0, -0.4f, -1},
    };
    PlayerTest* p = walker(vector3df(0, 0, 0));
    float place = 1000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vehicle* v = car();
        v->SetPosition(vector3df(place, 1000, 0));
        place += 5000;
        animateScene();
        takeWheel(p, v);
        CameraManager* cm = CameraManager::getInstance();
        cm->enterMode(CameraManager::MODE_VEHICLE, v, 0, 0);
        cm->update(16);
        cm->update(16);
        const FrozenView start = picture();
        EXPECT_NEAR(0, start.screenX(v->GetPosition()), 0.05f) << "the car starts in the middle";
        if (c.tilt != 0)
        {
            Controls->getDriving()->enableAccelerometer();
            Events->raise(EvAcceleration(c.tilt, 0, 1));
        }
        key('W');
        if (c.key)
            key(c.key);
        drive(v, 120, [&] {
            if (c.event == EVENT_WHEEL_TURN)
                Events->raise(EvWheelTurn(true, 1.0f));
            else if (c.event == EVENT_LEFT_RIGHT_STICK_MOVE)
                Events->raise(EvLeftRightStickMove(true, 1.0f));
        });
        key('W', false);
        if (c.key)
            key(c.key, false);
        Controls->getDriving()->disableAccelerometer();
        const float x = start.screenX(v->GetPosition());
        EXPECT_GT(x * c.side, 0.03f) << "drawn at " << x;
        Controls->exitCar(false);
        p->setVehicle(nullptr);
    }
}

TEST_F(ScreenDirectionsTest, theScopesKeysAndDragAndTheLookDragTurnTheViewTheirWay)
{
    // What lay straight ahead moves to the left of the picture when the view
    // turns right.
    enum How
    {
        ScopeKey,
        ScopeDrag,
        LookDrag
    };
    const struct
    {
        const char* what;
        How how;
        int key;   // a scope key pressed ten times
        int dragX; // or a finger moved this far across
        float side;
    } cases[] = {
        {"scope, D", ScopeKey, 'D', 0, 1},
        {"scope, right arrow", ScopeKey, 138, 0, 1},
        {"scope, A", ScopeKey, 'A', 0, -1},
        {"scope, left arrow", ScopeKey, 137, 0, -1},
        {"scope, drag to the right", ScopeDrag, 0, 40, 1},
        {"scope, drag to the left", ScopeDrag, 0, -40, -1},
        {"look, drag to the right", LookDrag, 0, 40, 1},
        {"look, drag to the left", LookDrag, 0, -40, -1},
    };
    PlayerTest* p = walker(vector3df(0, 0, 0));
    TouchScreenWin32* touches = new TouchScreenWin32();
    Application::GetInstance()->setTouchScreen(touches);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const bool scope = c.how != LookDrag;
        hold(scope ? Weapon::SNIPER : 0);
        p->SetRotation(duz::core::quaternion(0, 0, 0, 1));
        animateScene();
        CameraManager* cm = CameraManager::getInstance();
        cm->enterMode(CameraManager::MODE_FOLLOW, p, 0, 0);
        cm->update(16);
        if (scope)
        {
            // The scope's own rise, its blend over.
            Controls->enterSniping(true);
            cm->update(400);
        }
        cm->setTouchScreenInputs(true);
        cm->update(16);
        cm->update(16);
        const FrozenView before = picture();
        // A point far out along the view (the follow camera circles the
        // walker, who stays in the middle).
        const vector3df eye = cm->getCamera()->getAbsolutePosition();
        const vector3df ahead = eye + (cm->getCamera()->getTarget() - eye) * 4.0f;
        EXPECT_NEAR(0, before.screenX(ahead), 0.05f);
        if (c.how == ScopeKey)
        {
            for (int i = 0; i < 10; ++i)
            {
                key(c.key);
                key(c.key, false);
            }
        }
        else
        {
            touches->touchBegan(Point2D<short>(240, 100), 0);
            cm->processTouch(0);
            cm->update(16);
            touches->touchMoved(Point2D<short>(static_cast<short>(240 + c.dragX), 100), 0);
            cm->processTouch(0);
            cm->update(16);
            touches->clearTouchPoint(0);
        }
        // (The scope hides the walker's node, which the scene's animation
        // then passes by.)
        p->getSceneNode()->updateAbsolutePosition();
        cm->update(100);
        cm->update(16);
        const float x = picture().screenX(ahead);
        EXPECT_LT(x * c.side, -0.02f) << "what lay ahead is drawn at " << x;
        if (scope)
        {
            Controls->exitSniping(true);
            cm->update(400);
        }
    }
}
