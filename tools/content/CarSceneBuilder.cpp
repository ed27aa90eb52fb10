/*
 * Builds a box-shaped car as an in-memory document, along with its door animations, small effect
 * scenes, plain textures and vehicle record, and writes all but the record to disk. The car's body
 * is a chain of ids: a skin controller takes a morph controller as its source, which in turn takes
 * the box mesh and its crushed copies. Parts refer to each other by strings and list positions, so
 * node ids, clip names and file names must be changed together. writeCarFiles builds each
 * document, turns it into bytes through BcolBuilder::write and saves it.
 */
#include "content/CarSceneBuilder.h"

#include "content/CitySceneBuilder.h"
#include "content/TexFileBuilder.h"

#include <fstream>

namespace content
{

namespace
{

// Twelve triangles of a box, each corner listed on its own, with the face
// normals; fronts face outward (clockwise seen from outside).
void carBoxTriangles(const float lo[3], const float hi[3], std::vector<float>& positions, std::vector<float>& normals)
{
    // One side of the box: axis is 0, 1 or 2 for x, y or z, and sign picks the side at hi (+1) or
    // at lo (-1). The sign also serves as the normal's one non-zero component.
    struct Face
    {
        int axis;
        float sign;
    };
    const Face faces[6] = {{0, -1}, {0, 1}, {1, -1}, {1, 1}, {2, -1}, {2, 1}};
    for (const Face& f : faces)
    {
        // The other two axes in cyclic order, so that u, v and the face axis turn the same way for
        // all three axes; the two index orders below depend on it. For axis 1 this gives u = 2 and
        // v = 0.
        const int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
        float quad[4][3];
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int c = 0; c < 4; ++c)
        {
            quad[c][f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
            quad[c][u] = uv[c][0] > 0 ? hi[u] : lo[u];
            quad[c][v] = uv[c][1] > 0 ? hi[v] : lo[v];
        }
        // (u, v) counter-clockwise seen from +axis; a left-handed front
        // turns clockwise, so the +sign faces take the reverse order.
        const int order[2][6] = {{0, 1, 2, 0, 2, 3}, {0, 2, 1, 0, 3, 2}};
        // Six corners per face make 36 vertices for the box, or 108 floats in each array. Corners
        // are repeated so that each face keeps its own flat normal.
        for (int i : order[f.sign > 0 ? 1 : 0])
        {
            positions.insert(positions.end(), {quad[i][0], quad[i][1], quad[i][2]});
            float n[3] = {0, 0, 0};
            n[f.axis] = f.sign;
            normals.insert(normals.end(), {n[0], n[1], n[2]});
        }
    }
}

// Wraps unindexed triangles as a geometry with one buffer. It needs at least one vertex, since
// maxIndex is the count less one, and at most 65535, since the count is held in 16 bits.
BcolGeometryDesc carGeometry(const std::string& id, const std::vector<float>& positions,
                             const std::vector<float>& normals, const float lo[3], const float hi[3])
{
    BcolGeometryDesc g;
    g.id = id;
    const auto vertices = static_cast<std::uint16_t>(positions.size() / 3);
    // The second value counts floats, not vertices: 108 for the 36 vertices of a box. Positions
    // must go in first and normals second, because the buffer below refers to them as sources 0
    // and 1.
    g.sources.push_back({6, static_cast<std::int32_t>(positions.size()), bcolFloatBytes(positions)});
    g.sources.push_back({6, static_cast<std::int32_t>(normals.size()), bcolFloatBytes(normals)});
    BcolMeshBufferDesc b;
    b.position = 0;
    b.normal = 1;
    // Vertices are already listed in drawing order, so the indices simply count up: 0 to 35 for a
    // box.
    for (std::uint16_t i = 0; i < vertices; ++i)
        b.indices.push_back(i);
    b.minIndex = 0;
    b.maxIndex = static_cast<std::uint16_t>(vertices - 1);
    for (int k = 0; k < 3; ++k)
    {
        b.box[k] = g.box[k] = lo[k];
        b.box[3 + k] = g.box[3 + k] = hi[k];
    }
    g.buffers.push_back(b);
    return g;
}

BcolNodeDesc carDummy(const std::string& id, float x, float y, float z)
{
    BcolNodeDesc node;
    node.id = id;
    node.name = id;
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = z;
    return node;
}

// Replaces a file of the same name. A failed open leaves the stream in a failed state, so the
// write does nothing and the result is false. The folder must exist already, as opening a stream
// does not create it.
bool carWrite(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps line-feed bytes from being translated on platforms that do so for text.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool carWriteDoc(const std::string& path, const BcolDocument& doc)
{
    const std::vector<std::uint8_t> bytes = BcolBuilder::write(doc).bytes;
    return carWrite(path, std::string(bytes.begin(), bytes.end()));
}

std::string carTexture(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255)
{
    TexFileBuilder tex(TexFileBuilder::RGBA8888, 8, 8);
    tex.fill(r, g, b, a);
    return tex.build();
}

} // namespace

BcolDocument carScene(const CarSceneOptions& options)
{
    using S = CarSceneSize;
    BcolDocument doc;
    // The body: a box, and six crush targets (3 pushes the nose in, 5 the
    // tail; the others are the box itself).
    const float lo[3] = {-S::halfWidth, -S::halfLength, S::bodyLow};
    const float hi[3] = {S::halfWidth, S::halfLength, S::bodyHigh};
    std::vector<float> base, normals;
    carBoxTriangles(lo, hi, base, normals);
    // The body has to be the first geometry: the morph targets below are numbered on the
    // assumption that it sits at index 0.
    doc.geometries.push_back(carGeometry("car_body-mesh", base, normals, lo, hi));
    BcolControllerDesc morph;
    morph.id = "car_body-mesh-morpher";
    morph.type = 1;
    morph.morph.source = "#car_body-mesh";
    morph.morph.method = 0;
    for (int t = 0; t < S::morphTargets; ++t)
    {
        // Each target starts from the unmoved box, so crushes do not add up. The nose goes from y
        // = -200 to -140 in target 3 and the tail from 200 to 140 in target 5. The sides stay
        // square to the axes, so the base normals still fit, and the original bounds still enclose
        // the shape.
        std::vector<float> target = base;
        for (std::size_t v = 0; v + 2 < target.size(); v += 3)
        {
            if (t == 3 && target[v + 1] < 0)
                target[v + 1] += 60; // the nose 60 shorter
            if (t == 5 && target[v + 1] > 0)
                target[v + 1] -= 60;
        }
        doc.geometries.push_back(carGeometry("car_body-crush" + std::to_string(t), target, normals, lo, hi));
        // Target t is the geometry just added, at index 1 + t behind the body.
        morph.morph.targets.push_back(1 + t);
        morph.morph.weights.push_back(0);
    }
    doc.controllers.push_back(morph);
    BcolControllerDesc skin;
    skin.id = "car_body-mesh-morpher-skin";
    skin.type = 0;
    skin.skin.source = "#car_body-mesh-morpher";
    // Must equal the scopeId of the bone node below, which is how the skin names its joint.
    skin.skin.joints = {"car_root"};
    // Identity, because the bone stands at the origin without any offset to undo.
    skin.skin.inverseBindMatrices = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    skin.skin.weights = {1};
    const std::size_t vertices = base.size() / 3;
    skin.skin.influenceCounts.assign(vertices, 1);
    // Two entries per vertex, a joint index and a weight index. Both are 0, so each vertex follows
    // the single joint with the single weight of 1; 36 vertices need 72 entries.
    skin.skin.influences.assign(2 * vertices, 0);
    doc.controllers.push_back(skin);

    BcolNodeDesc bone = carDummy("car_root-node", 0, 0, 0);
    bone.scopeId = "car_root";
    BcolNodeDesc body = carDummy("car_body-node", 0, 0, 0);
    BcolInstanceDesc skinInstance;
    skinInstance.type = 2;
    skinInstance.url = "#car_body-mesh-morpher-skin";
    body.instances.push_back(skinInstance);
    body.children.push_back(bone);

    const float inLo[3] = {-80, -100, 60}, inHi[3] = {80, 100, 120};
    BcolNodeDesc interior = boxMeshNode(doc, "interior", inLo, inHi, 0xFF404040u);
    // Reaches 10 units past the body on each side (100 against 90, 210 against 200) and lies flat
    // on the ground.
    const float shLo[3] = {-100, -210, 0}, shHi[3] = {100, 210, 1};
    BcolNodeDesc shadowMesh = boxMeshNode(doc, "shadow_quad", shLo, shHi, 0xFF000000u);
    BcolNodeDesc shadow = carDummy("shadow-node", 0, 0, 0);
    shadow.children.push_back(shadowMesh);

    std::vector<BcolNodeDesc> nodes = {body, interior, shadow};
    const char* wheels[4] = {"wheel_front_left", "wheel_front_right", "wheel_back_left", "wheel_back_right"};
    // The names, wx and wy are parallel arrays and must keep the same order. Left wheels have
    // positive x, and front wheels have negative y because the nose points to -y.
    const float wx[4] = {S::wheelX, -S::wheelX, S::wheelX, -S::wheelX};
    const float wy[4] = {-S::wheelY, -S::wheelY, S::wheelY, S::wheelY};
    for (int w = 0; w < 4; ++w)
    {
        const float r = S::wheelRadius;
        // The box is centred on the wheel's own origin, so a rotation of the node turns it about
        // its axle. Raising the node by r = 30 then puts the bottom of the wheel at height 0.
        const float wLo[3] = {-12, -r, -r}, wHi[3] = {12, r, r};
        BcolNodeDesc wheel = boxMeshNode(doc, wheels[w], wLo, wHi, 0xFF101010u);
        wheel.position[0] = wx[w];
        wheel.position[1] = wy[w];
        wheel.position[2] = r;
        nodes.push_back(wheel);
    }
    nodes.push_back(carDummy("dummy_door_front_left-node", 100, -40, 0));
    nodes.push_back(carDummy("dummy_door_front_right-node", -100, -40, 0));
    if (options.smokeDummy)
        nodes.push_back(carDummy("dummy_p_smoke_00-node", 0, -170, 120));
    nodes.push_back(carDummy("dummy_light_01-node", 60, 200, 90));
    nodes.push_back(carDummy("dummy_light_02-node", -60, 200, 90));
    nodes.push_back(carDummy("cop_lights-node", 0, 0, 150));
    for (BcolMaterialDesc& m : doc.materials)
        m.color = options.bodyColor;
    doc.visualScenes.push_back({"car-scene", "car-scene", std::move(nodes)});
    doc.scene = {{6, "#car-scene"}};
    return doc;
}

// The door slides sideways rather than turning. The track starts at the x, y and z that carScene
// gives the door dummy, so moving a dummy there means changing the numbers here too.
BcolDocument carDoorAnimation(bool right)
{
    BcolDocument doc;
    BcolAnimationDesc swing;
    swing.id = right ? "door_right_swing" : "door_left_swing";
    swing.target = right ? "dummy_door_front_right-node" : "dummy_door_front_left-node";
    swing.type = 1; // position
    swing.times = {0, 500, 1000, 1500};
    const float x = right ? -100.0f : 100.0f;
    const float out = right ? -60.0f : 60.0f;
    // One x, y, z triple for each of the four times. The left door's x runs 100, 160, 100, 160, so
    // the open clip moves it out, the close clip brings it back and the exit clip moves it out
    // again.
    swing.values = {x, -40, 0, x + out, -40, 0, x, -40, 0, x + out, -40, 0};
    doc.animations.push_back(swing);
    doc.clips = {{"car_open_door", 0, 500}, {"car_close_door", 500, 1000}, {"car_exit_car", 1000, 1500}};
    return doc;
}

BcolDocument carEffectScene(const std::string& name)
{
    BcolDocument doc;
    const float lo[3] = {-10, -10, 0}, hi[3] = {10, 10, 20};
    BcolNodeDesc box = boxMeshNode(doc, name + "_fx", lo, hi, 0xFFFFC040u);
    BcolAnimationDesc pulse;
    pulse.id = name + "_pulse";
    // Has to match the id that boxMeshNode gives the node, or the track has nothing to move. The
    // box rises 10 units over the second.
    pulse.target = name + "_fx-node";
    pulse.type = 1;
    pulse.times = {0, 1000};
    pulse.values = {0, 0, 0, 0, 0, 10};
    doc.animations.push_back(pulse);
    doc.clips = {{"play", 0, 1000}};
    doc.visualScenes.push_back({name + "-scene", name + "-scene", {box}});
    doc.scene = {{6, "#" + name + "-scene"}};
    return doc;
}

VehicleDesc carRecord(const std::string& name, const std::string& file, std::int32_t flags)
{
    VehicleDesc d;
    d.head.type = 3;
    d.head.name = name;
    d.head.file = file;
    d.head.flags = flags;
    d.head.entryRange = 300;
    d.head.scale[0] = d.head.scale[1] = d.head.scale[2] = 100;
    d.vehicleKind = 0;
    d.brakePower = 900;
    d.nameText = 12340;
    // This clip name and the exit one below must match clips in carDoorAnimation, and the two door
    // file names must match what writeCarFiles saves.
    d.closeDoorAnimation = "car_close_door";
    d.rollingDrag = 150;
    d.repairPrice = 250;
    d.radioStation = 2;
    d.cameraHeight = 180;
    d.enginePower = 1200;
    d.enterAnimation = "car_enter_car";
    d.enterAnimationSpeed = 1.25f;
    d.exitAnimation = "car_exit_car";
    d.doorAnimationSpeed = 1.5f;
    d.gearProfile = 0;
    d.health = 100;
    d.leftDoorAnimation = "./car_door_left.bcol";
    d.sensorDistance = 300;
    d.cameraTargetDistance = 90;
    d.cameraTargetHeight = 60;
    d.mass = 1200;
    d.cameraDistance = 700;
    d.maximumHealth = 100;
    d.topSpeed = 180;
    d.cameraMinimumDistance = 400;
    d.reversePower = 500;
    d.rightDoorAnimation = "./car_door_right.bcol";
    d.engineSound = 1;
    d.springDamping = 8.0f;
    d.maximumExtension = 10.0f;
    d.maximumCompression = 12.0f;
    d.springStiffness = 30.0f;
    d.steeringSpeedReduction = 0.5f;
    d.steeringFactor = 1.0f;
    d.grip = 1.0f;
    d.damageFactor = 1.0f;
    d.maximumSteeringAngle = 30;
    // Radius, width and sensor width repeat the scene's measures: wheel boxes of radius 30 and
    // width 24 (-12 to 12), and a body 180 wide. Change them together.
    d.wheelRadius = 30;
    d.wheelWidth = 24;
    d.sensorWidth = 180;
    return d;
}

bool writeCarFiles(const std::string& folder, const std::string& carFile, const CarSceneOptions& options)
{
    // An empty folder stays empty, giving paths relative to the working directory; "out" becomes
    // "out/" and "out/" is kept.
    const std::string at = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    bool ok = carWriteDoc(at + carFile, carScene(options));
    // The call stands before && ok so that it still runs after an earlier failure: every file is
    // attempted, and one failure is enough to make the result false.
    ok = carWriteDoc(at + "car_door_left.bcol", carDoorAnimation(false)) && ok;
    ok = carWriteDoc(at + "car_door_right.bcol", carDoorAnimation(true)) && ok;
    for (const char* name :
         {"anim_car_explode", "car_light_00", "car_light_01", "cop_lights", "p_smoke_00", "p_fire_00"})
        ok = carWriteDoc(at + name + ".bcol", carEffectScene(name)) && ok;
    // The body's own texture is white: the bodies carry their paint in
    // their vertices, and the garage's repair puts this texture back over
    // them (a red one turned every mended car red).
    ok = carWrite(at + "car_texture.tga.tex", carTexture(255, 255, 255)) && ok;
    ok = carWrite(at + "car_texture_damage.tga.tex", carTexture(90, 80, 70)) && ok;
    ok = carWrite(at + "trail.tga.tex", carTexture(20, 20, 20, 200)) && ok;
    return ok;
}

} // namespace content
