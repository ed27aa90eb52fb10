// The tracers of shots: each shot becomes a thin camera-facing triangle
// running from the muzzle to the hit point, 400 units long and 250 units a
// frame fast, and, unless the shooter says otherwise, an impact effect
// played once at the hit point, turned to the surface normal. At most 8
// tracers fly at once; the 8 impact effects are COLLADA scenes built once.
#pragma once

#include "scene/ISceneNode.h"
#include "video/S3DVertex.h"
#include "video/SMaterial.h"

class BulletTraceManager : public duz::scene::ISceneNode
{
public:
    static const duz::s32 kMaxTraces = 8;
    //! The impact effect's scene.
    static const char* const kImpactScene;

    struct Trace
    {
        duz::core::vector3df start;
        duz::core::vector3df end;
        duz::core::vector3df normal;
        bool impact = false;
        //! The head's place as a fraction of the way from start to end.
        duz::f32 t = 0.0f;
        //! Added to t every frame: 250 / length.
        duz::f32 step = 0.0f;
        //! The tracer's length as a fraction of the way: 400 / length.
        duz::f32 lengthFraction = 0.0f;
    };

    //! Builds the 8 impact scenes, hidden, under the root of the
    //! application's scene manager (a scene that cannot be built leaves its
    //! slot empty: shots still draw tracers, that slot shows no impact).
    BulletTraceManager();
    ~BulletTraceManager() override;

    //! Starts a tracer; dropped silently while 8 fly. A shot whose hit point
    //! is its muzzle has no way to fly: it shows its impact at once and
    //! takes no slot.
    void PlayBulletTrace(const duz::core::vector3df& from, const duz::core::vector3df& to, bool noImpact,
                         const duz::core::vector3df& normal);
    duz::scene::ISceneNode** getImpacts() { return m_impacts; }

    //! Advances every tracer one frame (the time is not used); an arrived
    //! tracer shows its impact and leaves the table.
    void OnAnimate(duz::u32 timeMs) override;
    bool animatesItself() const override { return true; }
    //! With tracers flying, registers for the transparent pass.
    void OnRegisterSceneNode() override;
    //! One draw of every tracer, facing the active camera (none without one).
    void render(void* renderData) override;
    const duz::core::aabbox3d<duz::f32>& getBoundingBox() const override;

    duz::s32 getCount() const { return m_count; }
    const Trace& getTrace(duz::s32 i) const { return m_traces[i]; }
    const duz::video::S3DVertex* getVertices() const { return m_vertices; }
    duz::video::SMaterial& getMaterial(duz::u32) override { return m_material; }
    duz::u32 getMaterialCount() const override { return 1; }

    //! The rotation that turns the local +x axis onto the normal.
    static duz::core::quaternion impactRotation(const duz::core::vector3df& normal);

private:
    //! Shows effect i at the hit point, turned to the normal, playing its
    //! clip once.
    void showImpact(duz::s32 i, const duz::core::vector3df& at, const duz::core::vector3df& normal);

    Trace m_traces[kMaxTraces];
    duz::s32 m_count = 0;
    duz::video::SMaterial m_material;
    duz::u16 m_indices[3 * kMaxTraces];
    duz::video::S3DVertex m_vertices[3 * kMaxTraces];
    duz::scene::ISceneNode** m_impacts = nullptr;
};
