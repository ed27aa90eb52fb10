// Color, ColorTransform and Transform: the colours they read and write on a
// clip, their member names, the collector over a Transform kept on its own
// clip, and the colours reaching the renderer.
#include "BuiltinTestSupport.h"

#include "as/as_color.h"
#include "as/as_color_transform.h"
#include "as/as_transform.h"
#include "swf/display/MovieTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// The clip's multipliers and offsets, "m r g b a | o r g b a".
std::string colours(const swf::cxform& cx)
{
    // Channels are the first index of m_, with [0] the multiplier and [1] the offset. %g prints
    // six significant digits, so 128/255 reads "0.501961", and the tests can compare texts instead
    // of floats. Eight such numbers and the letters fit well within the 160 bytes.
    char text[160];
    std::snprintf(text, sizeof(text), "m %g %g %g %g | o %g %g %g %g", cx.m_[0][0], cx.m_[1][0], cx.m_[2][0],
                  cx.m_[3][0], cx.m_[0][1], cx.m_[1][1], cx.m_[2][1], cx.m_[3][1]);
    return text;
}

// The character under test is the member "c" of the fixture's clip, so scripts reach it with
// GetVariable while the tests read and write its m_cxform directly. Objects made by a script are
// stored in variables of the same clip and can be used again by later runs.
class ColorObjects : public astest::BuiltinTest
{
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        m_target = new swf::character(m_player.get_ptr(), nullptr, 2);
        m_clip->set_member("c", swf::as_value(m_target.get_ptr()));
    }
    // The fixture's own reference goes before the base teardown runs, so that it does not outlive
    // what the base lets go there.
    void TearDown() override
    {
        m_target = nullptr;
        BuiltinTest::TearDown();
    }

    // var = new name(args...), the object made (null when none).
    swf::as_value construct(const char* var, const char* name, const std::vector<ActionAssembler::Item>& args,
                            bool targetFirst = false)
    {
        // The stack is built from the bottom: the variable's name, the arguments in reverse, the
        // argument count, the class name. NewObject takes everything above the variable's name and
        // leaves its answer there, which is just what SetVariable needs.
        ActionAssembler a;
        a.push({var});
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        // Pushed after the other arguments, the clip lies on top of them and so becomes the first
        // argument. It has to be fetched by the script because an assembled item can carry the
        // text "c" but not the object.
        if (targetFirst)
            a.push({"c"}).op(act::GetVariable);
        a.push({static_cast<int>(args.size() + (targetFirst ? 1 : 0)), name}).op(act::NewObject);
        a.op(act::SetVariable);
        run(a);
        swf::as_value v;
        // The answer is read back from the clip's member, since SetVariable has already taken it
        // off the stack. If the lookup finds nothing, v stays undefined.
        m_clip->get_member(var, &v);
        return v;
    }

    // var = new flash.geom.name(args...).
    swf::as_value constructGeom(const char* var, const char* name, const std::vector<ActionAssembler::Item>& args,
                                bool targetFirst = false)
    {
        // Same stack order as construct(), but the class is looked up as a member of flash.geom.
        // The count must go down before "flash", because NewMethod expects the name on top, then
        // the object, then the count and the arguments.
        ActionAssembler a;
        a.push({var});
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        if (targetFirst)
            a.push({"c"}).op(act::GetVariable);
        a.push({static_cast<int>(args.size() + (targetFirst ? 1 : 0)), "flash"}).op(act::GetVariable);
        a.push({"geom"}).op(act::GetMember).push({name}).op(act::NewMethod).op(act::SetVariable);
        run(a);
        swf::as_value v;
        m_clip->get_member(var, &v);
        return v;
    }

    // This is a counting reference: a test that wants the collector to free the clip must clear it
    // as well as the member "c".
    swf::smart_ptr<swf::character> m_target;
};

// Both the number and the kind of the arguments matter: a text, a number, no argument, and a clip
// followed by a second argument all leave the variable undefined.
TEST_F(ColorObjects, ColorNeedsExactlyOneCharacter)
{
    EXPECT_EQ(describe(construct("p", "Color", {"c"})), "undefined") << "a path is no clip";
    EXPECT_EQ(describe(construct("n", "Color", {5})), "undefined");
    EXPECT_EQ(describe(construct("none", "Color", {})), "undefined");
    EXPECT_EQ(describe(construct("two", "Color", {1}, true)), "undefined");
    swf::as_value col = construct("col", "Color", {}, true);
    // Id 16 marks the objects that other tests here cast to as_color. The tests on ids 0 and 1 pin
    // that a Color answers to the first and not to the second.
    ASSERT_TRUE(col.to_object() && col.to_object()->is(16) && col.to_object()->is(0));
    EXPECT_FALSE(col.to_object()->is(1));
    EXPECT_EQ(col.to_object()->count_enumerable_members(), 0);
    // 16777215 is 0xFFFFFF: the untouched multipliers of 1 read as 255 in each of the three
    // channels.
    EXPECT_EQ(describe(callOnVariable("col", "getRGB", {})), "16777215");
    // Its constructor is Color: instanceof holds.
    ActionAssembler is;
    is.push({"col"}).op(act::GetVariable).push({"Color"}).op(act::GetVariable).op(act::InstanceOf);
    EXPECT_EQ(describe(runForTop(is)), "true");
}

TEST_F(ColorObjects, SetRgbComesBackUnchangedAndKeepsOffsetsAndAlpha)
{
    // The red offset and both alpha values are set to unusual numbers first, so a setRGB that
    // reset them would show in the text compared below.
    m_target->m_cxform.m_[0][1] = 10;
    m_target->m_cxform.m_[3][0] = 0.5f;
    m_target->m_cxform.m_[3][1] = -20;
    construct("col", "Color", {}, true);
    for (int colour : {0x000000, 0xFFFFFF, 0xFF8000, 0x123456, 0x010203, 0xFEFDFC, 0x7F807F})
    {
        SCOPED_TRACE(colour);
        // The flag is cleared before each call, so finding it set afterwards proves that this
        // setRGB raised it and not an earlier change.
        m_target->m_world_cxform_dirty = false;
        callOnVariable("col", "setRGB", {colour});
        EXPECT_EQ(callOnVariable("col", "getRGB", {}).to_number(), colour);
        EXPECT_TRUE(m_target->m_world_cxform_dirty);
    }
    // Every byte of every channel.
    for (int byte = 0; byte < 256; ++byte)
    {
        // Red and blue climb while green falls, so each channel passes through all 256 values.
        // Byte 1 gives 0x01FE01. Reading rounds up, so a stored byte / 255 that came back even
        // slightly too large would read as the next byte; this loop guards against that.
        const int colour = byte << 16 | (255 - byte) << 8 | byte;
        callOnVariable("col", "setRGB", {colour});
        ASSERT_EQ(callOnVariable("col", "getRGB", {}).to_number(), colour) << byte;
    }
    callOnVariable("col", "setRGB", {0xFF8000});
    // 0xFF8000 splits into 255, 128 and 0, stored as 1, 128/255 and 0. The alpha multiplier 0.5
    // and the offsets 10 and -20 are those set at the start.
    EXPECT_EQ(colours(m_target->m_cxform), "m 1 0.501961 0 0.5 | o 10 0 0 -20");
    // The colour goes into the multipliers, whatever bits lie above it.
    callOnVariable("col", "setRGB", {0x7F00FF00});
    // The top byte 0x7F is dropped and the low 24 bits 0x00FF00 remain.
    EXPECT_EQ(callOnVariable("col", "getRGB", {}).to_number(), 0x00FF00);
    EXPECT_EQ(describe(callOnVariable("col", "setRGB", {1})), "undefined");
    // Without an argument the call changes nothing, so the 1 stored just before is still read.
    callOnVariable("col", "setRGB", {});
    EXPECT_EQ(callOnVariable("col", "getRGB", {}).to_number(), 1);
}

TEST_F(ColorObjects, OutOfRangeNumbersSaturate)
{
    // setRGB's word: NaN 0, beyond the 32-bit range the nearest limit.
    construct("col", "Color", {}, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // The number becomes a 32-bit integer and its low 24 bits are the colour. 1e12 stops at
        // 0x7FFFFFFF, which leaves 0xFFFFFF; -1e12 stops at 0x80000000, which leaves 0; -1 has all
        // bits set. Fractions are cut toward zero, so 255.9 gives 255 and -0.5 gives 0.
        double in;
        int rgb;
    } words[] = {{nan, 0}, {1e12, 0xFFFFFF}, {-1e12, 0}, {-1, 0xFFFFFF}, {255.9, 255}, {-0.5, 0}};
    for (const auto& w : words)
    {
        SCOPED_TRACE(w.in);
        callOnVariable("col", "setRGB", {w.in});
        EXPECT_EQ(callOnVariable("col", "getRGB", {}).to_number(), w.rgb);
    }

    // A multiplier's byte: ceil(255 m), the low 8 bits of it; NaN and
    // negatives 0, beyond 32 bits saturated.
    const struct
    {
        // 2 gives 510, or 0x1FE, whose low byte is 254, so a multiplier above 1 wraps rather than
        // stopping at 255. 0.5 gives 127.5, rounded up to 128. 1e30 saturates at 0x7FFFFFFF, whose
        // low byte is 255.
        float m;
        unsigned byte;
    } bytes[] = {{1, 255},       {0, 0},
                 {2, 254},       {0.5f, 128},
                 {-1, 0},        {std::numeric_limits<float>::quiet_NaN(), 0},
                 {1e30f, 255},   {-std::numeric_limits<float>::infinity(), 0},
                 {std::numeric_limits<float>::infinity(), 255}, {1.0f / 255, 1}};
    for (const auto& b : bytes)
    {
        SCOPED_TRACE(b.m);
        EXPECT_EQ(swf::color_channel_byte(b.m), b.byte);
    }
    m_target->m_cxform.m_[0][0] = 2;
    m_target->m_cxform.m_[1][0] = std::numeric_limits<float>::quiet_NaN();
    m_target->m_cxform.m_[2][0] = 1e30f;
    // The same rules through getRGB: red 2 gives FE, green NaN gives 00, blue 1e30 gives FF.
    EXPECT_EQ(callOnVariable("col", "getRGB", {}).to_number(), 0xFE00FF);
}

TEST_F(ColorObjects, GetAndSetTransform)
{
    construct("col", "Color", {}, true);
    swf::as_value t = callOnVariable("col", "getTransform", {});
    ASSERT_TRUE(t.to_object());
    swf::array<swf::ev_stringi> names;
    t.to_object()->get_enumerable_member_names(&names);
    // Four percentages and four bytes. With multipliers of 1 and offsets of 0 the bytes still read
    // 255, so they too describe the multipliers and not the offsets.
    EXPECT_EQ(names.size(), 8);
    for (const char* pct : {"ra", "ga", "ba", "aa"})
        EXPECT_EQ(member(t.to_object(), pct).to_number(), 100) << pct;
    for (const char* b : {"rb", "gb", "bb", "ab"})
        EXPECT_EQ(member(t.to_object(), b).to_number(), 255) << b;

    // Base: red multiplier 0.5 and offsets 1, 2, 3, 4, taken when the Color
    // is made; the clip's later offsets are not used.
    m_target->m_cxform.m_[0][0] = 0.5f;
    for (int ch = 0; ch < 4; ++ch)
        m_target->m_cxform.m_[ch][1] = static_cast<float>(ch + 1);
    // "based" is made while the offsets are 1 to 4. Overwriting them with 99 afterwards lets the
    // rows tell the remembered base from the clip's present state: a 99 in a result would mean the
    // clip had been read again.
    construct("based", "Color", {}, true);
    for (int ch = 0; ch < 4; ++ch)
        m_target->m_cxform.m_[ch][1] = 99;

    struct Row
    {
        const char* label;
        // A vector and not a map, so the members are set on the script object in the order
        // written.
        std::vector<std::pair<const char*, ActionAssembler::Item>> members;
        const char* expected;
    };
    // A percentage scales the base multiplier: "ra" 50 of 0.5 gives 0.25, and it wins over "rb". A
    // byte replaces the multiplier: "rb" 128 gives 128/255 whatever the base. A percentage that is
    // no number gives 0 and still wins over its byte. Channels without a member return to the
    // base, so no row depends on the one before it.
    const Row rows[] = {
        {"rb only", {{"rb", 128}}, "m 0.501961 1 1 1 | o 1 2 3 4"},
        {"ra before rb", {{"ra", 50}, {"rb", 0}}, "m 0.25 1 1 1 | o 1 2 3 4"},
        {"ra of a base 1", {{"ga", 50}}, "m 0.5 0.5 1 1 | o 1 2 3 4"},
        {"alpha by byte", {{"ab", 0}}, "m 0.5 1 1 0 | o 1 2 3 4"},
        {"not finite", {{"ba", "x"}, {"bb", 1}}, "m 0.5 1 0 1 | o 1 2 3 4"},
        {"no members", {}, "m 0.5 1 1 1 | o 1 2 3 4"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        ActionAssembler a;
        // A new object for each row, so members of the previous row cannot linger in "s".
        a.push({"s", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
        for (const auto& m : row.members)
            a.push({"s"}).op(act::GetVariable).push({m.first, m.second}).op(act::SetMember);
        run(a);
        m_target->m_world_cxform_dirty = false;
        ActionAssembler call;
        // The object is the one argument, so it goes below the count 1, the receiver and the
        // method name.
        call.push({"s"}).op(act::GetVariable).push({1, "based"}).op(act::GetVariable);
        call.push({"setTransform"}).op(act::CallMethod);
        EXPECT_EQ(describe(runForTop(call)), "undefined");
        EXPECT_EQ(colours(m_target->m_cxform), row.expected);
        EXPECT_TRUE(m_target->m_world_cxform_dirty);
    }
    // "ra" 100 - NaN through a text - gives 0; a non-object changes nothing.
    const std::string before = colours(m_target->m_cxform);
    // A number and a missing argument are both ignored; even the return to the base, which an
    // empty object brings about, does not happen.
    callOnVariable("based", "setTransform", {5});
    callOnVariable("based", "setTransform", {});
    EXPECT_EQ(colours(m_target->m_cxform), before);

    // getTransform then setTransform scales by the base multiplier again.
    ActionAssembler round;
    // The object getTransform returns stays on the stack and serves as the argument of
    // setTransform, with the count 1 pushed on top of it. The same actions are run twice below.
    round.push({0, "based"}).op(act::GetVariable).push({"getTransform"}).op(act::CallMethod);
    round.push({1, "based"}).op(act::GetVariable).push({"setTransform"}).op(act::CallMethod).op(act::Pop);
    // White sets the multipliers to 1, so the first round reads "ra" as 100 and writes 0.5 * 1 =
    // 0.5.
    callOnVariable("based", "setRGB", {0xFFFFFF});
    run(round);
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.5 1 1 1 | o 1 2 3 4");
    run(round);
    // The second round reads 0.5 as the byte 128, that is 50.196 percent, and scales the base by
    // it: 0.5 * 0.50196 = 0.25098. Repeated rounds therefore darken red further, while channels
    // with a base of 1 stay put.
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.25098 1 1 1 | o 1 2 3 4") << "ra 50.196 of the base 0.5";
}

TEST_F(ColorObjects, MethodsOfAColorWhoseClipIsGoneGiveUndefined)
{
    construct("col", "Color", {}, true);
    // A receiver of another class.
    ActionAssembler moved;
    // getRGB is borrowed from the Color and stored on a plain object as "g". The method must check
    // the kind of its receiver before using it as an as_color, and answers undefined here.
    moved.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    moved.push({"o"}).op(act::GetVariable).push({"g", "col"}).op(act::GetVariable).push({"getRGB"});
    moved.op(act::GetMember).op(act::SetMember);
    run(moved);
    EXPECT_EQ(describe(callOnVariable("o", "g", {})), "undefined");

    // The clip leaves the tree and the collector frees it.
    m_clip->set_member("c", swf::as_value());
    // The member and the fixture's reference both have to go. The Color still names the clip, but
    // that does not keep it alive.
    m_target = nullptr;
    m_player->set_as_garbage();
    m_player->clear_garbage();
    EXPECT_EQ(describe(callOnVariable("col", "getRGB", {})), "undefined");
    EXPECT_EQ(describe(callOnVariable("col", "getTransform", {})), "undefined");
    EXPECT_EQ(describe(callOnVariable("col", "setRGB", {0xFF})), "undefined");
    ActionAssembler set;
    // A real object is passed, so the missing clip is what sets this call apart from the earlier
    // successful ones.
    set.push({0, "Object"}).op(act::NewObject).push({1, "col"}).op(act::GetVariable);
    set.push({"setTransform"}).op(act::CallMethod);
    EXPECT_EQ(describe(runForTop(set)), "undefined");
    swf::as_value col;
    m_clip->get_member("col", &col);
    // The Color itself survives in the variable and its target reads null instead of dangling.
    EXPECT_EQ(static_cast<swf::as_color*>(col.to_object())->get_target(), nullptr);
}

TEST_F(ColorObjects, ColorTransformFields)
{
    // No argument and one too many both give the identity. The nine arguments are 2 to 10, none of
    // them a default value, so using even one would show.
    for (int n : {0, 9})
    {
        SCOPED_TRACE(n);
        std::vector<ActionAssembler::Item> args;
        for (int i = 0; i < n; ++i)
            args.push_back(ActionAssembler::Item(i + 2));
        swf::as_value ct = constructGeom("ct", "ColorTransform", args);
        ASSERT_TRUE(ct.to_object() && ct.to_object()->is(26));
        EXPECT_EQ(colours(static_cast<swf::as_color_transform*>(ct.to_object())->m_cxform),
                  "m 1 1 1 1 | o 0 0 0 0");
    }
    // The arguments fill the red, green, blue and alpha multipliers and then the offsets in the
    // same order. "x" is no number and gives 0; what is not passed keeps its default, here alpha 1
    // and offsets 0.
    swf::as_value three = constructGeom("three", "ColorTransform", {0.5, "x", 2});
    EXPECT_EQ(colours(static_cast<swf::as_color_transform*>(three.to_object())->m_cxform), "m 0.5 0 2 1 | o 0 0 0 0");
    swf::as_value eight = constructGeom("eight", "ColorTransform", {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(colours(static_cast<swf::as_color_transform*>(eight.to_object())->m_cxform), "m 1 2 3 4 | o 5 6 7 8");
    EXPECT_EQ(describe(memberOf({"eight"}, "blueOffset")), "undefined") << "the name as a text, no object";
    ActionAssembler read;
    // The blue offset is the seventh argument, hence 7, and the odd case of the name does not
    // matter.
    read.push({"eight"}).op(act::GetVariable).push({"BLUEoffset"}).op(act::GetMember);
    EXPECT_EQ(describe(runForTop(read)), "7");

    // "rgb": a constant opaque colour, unreadable.
    swf::as_object* ct = constructGeom("ct", "ColorTransform", {}).to_object();
    ct->set_member("rgb", swf::as_value(0xFF0000));
    // Writing "rgb" zeroes the multipliers, alpha's included, and puts the colour in the offsets
    // with alpha 255, so whatever is drawn through it comes out in that one colour.
    EXPECT_EQ(colours(static_cast<swf::as_color_transform*>(ct)->m_cxform), "m 0 0 0 0 | o 255 0 0 255");
    EXPECT_EQ(describe(member(ct, "RGB")), "undefined");
    swf::as_value found;
    // The lookup succeeds although the value is undefined: the name is recognised, not missing.
    EXPECT_TRUE(ct->get_member("rgb", &found));
    ct->set_member("Rgb", swf::as_value(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(colours(static_cast<swf::as_color_transform*>(ct)->m_cxform), "m 0 0 0 0 | o 0 0 0 255");

    // Any case; not finite gives 0; other names stay ordinary members.
    ct->set_member("REDMULTIPLIER", swf::as_value(3));
    ct->set_member("alphaoffset", swf::as_value(std::numeric_limits<double>::infinity()));
    ct->set_member("other", swf::as_value(4));
    EXPECT_EQ(member(ct, "redMultiplier").to_number(), 3);
    EXPECT_EQ(member(ct, "alphaOffset").to_number(), 0);
    EXPECT_EQ(member(ct, "other").to_number(), 4);
    // The channel values live in m_cxform and not among the ordinary members, so there is no own
    // member of that name, and of the names written above just "other" is counted as enumerable.
    EXPECT_FALSE(ct->get_own_member("redMultiplier", nullptr));
    EXPECT_EQ(ct->count_enumerable_members(), 1);
}

TEST_F(ColorObjects, TransformAppliesAColorTransformWhenAssigned)
{
    // Called as functions: no argument gives nothing, a non-clip null.
    const auto callTransform = [this](const std::vector<ActionAssembler::Item>& args) {
        // Transform is called here as a method of flash.geom and not through new, which lets the
        // direct answer be seen: undefined for a wrong number of arguments, null for one argument
        // that is no clip.
        ActionAssembler a;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), "flash"}).op(act::GetVariable).push({"geom"}).op(act::GetMember);
        a.push({"Transform"}).op(act::CallMethod);
        return describe(runForTop(a));
    };
    EXPECT_EQ(callTransform({}), "undefined");
    EXPECT_EQ(callTransform({5}), "null");
    EXPECT_EQ(callTransform({"c"}), "null");
    EXPECT_EQ(callTransform({1, 2}), "undefined");
    swf::as_object* tr = constructGeom("tr", "Transform", {}, true).to_object();
    ASSERT_TRUE(tr && tr->is(25) && tr->is(0));
    EXPECT_FALSE(tr->is(1));
    EXPECT_EQ(static_cast<swf::as_transform*>(tr)->get_target(), m_target.get_ptr());
    // No ColorTransform has been assigned yet, so the answer is null and not one built from the
    // clip's colours.
    EXPECT_EQ(describe(member(tr, "colorTransform")), "null");

    swf::as_object* ct = constructGeom("ct", "ColorTransform", {0.5, 1, 1, 1, 10}).to_object();
    m_target->m_world_cxform_dirty = false;
    ActionAssembler assign;
    // Kept as a separate script because it is run twice: the second run shows that assigning the
    // same object again copies its newer values. The spelling of the member also checks that case
    // is ignored.
    assign.push({"tr"}).op(act::GetVariable).push({"COLORtransform", "ct"}).op(act::GetVariable);
    assign.op(act::SetMember);
    run(assign);
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.5 1 1 1 | o 10 0 0 0");
    EXPECT_TRUE(m_target->m_world_cxform_dirty);
    EXPECT_EQ(member(tr, "colorTransform").to_object(), ct) << "the same object, not a copy";

    // Later changes reach the clip only when assigned again.
    ct->set_member("redOffset", swf::as_value(20));
    // Assigning copies the values into the clip, so the clip keeps the offset 10 although the
    // shared object now says 20.
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.5 1 1 1 | o 10 0 0 0");
    run(assign);
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.5 1 1 1 | o 20 0 0 0");

    // Anything else stores null and leaves the colours.
    tr->set_member("colorTransform", swf::as_value(5));
    EXPECT_EQ(describe(member(tr, "colorTransform")), "null");
    EXPECT_EQ(colours(m_target->m_cxform), "m 0.5 1 1 1 | o 20 0 0 0");

    // The geometry names read undefined and write nothing at all.
    for (const char* name : {"matrix", "Matrix", "concatenatedMatrix", "concatenatedColorTransform", "pixelBounds"})
    {
        SCOPED_TRACE(name);
        tr->set_member(name, swf::as_value(1));
        // The write leaves no own member behind, and yet get_member below succeeds with undefined,
        // so scripts find the name but no value.
        EXPECT_FALSE(tr->get_own_member(name, nullptr));
        swf::as_value v;
        EXPECT_TRUE(tr->get_member(name, &v));
        EXPECT_TRUE(v.is_undefined());
    }
    tr->set_member("other", swf::as_value(2));
    EXPECT_EQ(member(tr, "other").to_number(), 2);
}

TEST_F(ColorObjects, ATransformKeptOnItsOwnClipDoesNotKeepItAlive)
{
    // clip.t = new Transform(clip), then nothing else holds either.
    {
        // The clip holds the Transform through "t" and the Transform leads back to the clip. Once
        // the two local references are gone the pair holds only itself, and it takes a collection
        // to free it.
        swf::smart_ptr<swf::character> clip = new swf::character(m_player.get_ptr(), nullptr, 3);
        swf::smart_ptr<swf::as_transform> tr = new swf::as_transform(m_player.get_ptr(), clip.get_ptr());
        clip->set_member("t", swf::as_value(tr.get_ptr()));
        // Weak pointers watch both objects without adding a reference that would change the
        // result.
        swf::weak_ptr<swf::character> watched = clip.get_ptr();
        swf::weak_ptr<swf::as_transform> watchedTransform = tr.get_ptr();
        clip = nullptr;
        tr = nullptr;
        m_player->set_as_garbage();
        m_player->clear_garbage();
        EXPECT_EQ(watched.get_ptr(), nullptr);
        EXPECT_EQ(watchedTransform.get_ptr(), nullptr);
    }

    // Held from the tree, a Transform keeps its clip and its ColorTransform.
    swf::smart_ptr<swf::character> clip = new swf::character(m_player.get_ptr(), nullptr, 3);
    swf::weak_ptr<swf::character> watched = clip.get_ptr();
    // The Transform in "tr" is what still leads to this clip once the local reference is cleared.
    m_clip->set_member("tr", swf::as_value(new swf::as_transform(m_player.get_ptr(), clip.get_ptr())));
    swf::as_object* ct = constructGeom("ct", "ColorTransform", {}).to_object();
    swf::weak_ptr<swf::as_object> watchedCt = ct;
    ActionAssembler assign;
    assign.push({"tr"}).op(act::GetVariable).push({"colorTransform", "ct"}).op(act::GetVariable);
    // The variable "ct" is overwritten, which leaves the Transform as the holder of the
    // ColorTransform.
    assign.op(act::SetMember).push({"ct", ActionAssembler::undefined()}).op(act::SetVariable);
    run(assign);
    clip = nullptr;
    m_player->set_as_garbage();
    // The fixture's clip is marked by hand, in place of a walk from a movie's root. It must happen
    // between the two calls: set_as_garbage would undo an earlier mark, and clear_garbage acts on
    // the marks it finds.
    m_clip->this_alive();
    m_player->clear_garbage();
    EXPECT_NE(watched.get_ptr(), nullptr);
    EXPECT_NE(watchedCt.get_ptr(), nullptr);
}

// Colours on clips of a loaded movie: drawn with the next display, and the
// collector over a Transform kept on its own clip.
class ColorObjectsInAMovie : public displaytest::MovieTest
{
protected:
    // Builds a movie in which sprite 2 wraps the square and stands on the root as "a", with the
    // given script on the same frame. The script is copied because end() changes it, so callers
    // pass theirs without an end.
    void loadWith(const ActionAssembler& code)
    {
        testsupport::TimelineBuilder t;
        t.square(1, 200).sprite(2, {testsupport::TimelineBuilder::Frame().place(1, 1, "sq")});
        ActionAssembler ended = code;
        ended.end();
        load(t.movie({testsupport::TimelineBuilder::Frame().place(1, 2, "a").action(ended.bytes())}));
        advance();
    }
};

TEST_F(ColorObjectsInAMovie, ColoursReachTheRenderer)
{
    ActionAssembler code;
    // col = new Color(a), then col.setRGB(0xFF8000). The argument lies below its count, the
    // receiver and the method name.
    code.push({"col", "a"}).op(act::GetVariable).push({1, "Color"}).op(act::NewObject).op(act::SetVariable);
    code.push({0xFF8000, 1, "col"}).op(act::GetVariable).push({"setRGB"}).op(act::CallMethod).op(act::Pop);
    loadWith(code);
    // Earlier calls are dropped so that a match must come from this display. The loop then accepts
    // any matching set_cxform, as other calls may be recorded around it.
    m_renderer.calls.clear();
    m_root->display();
    bool found = false;
    for (const testsupport::RenderCall& call : m_renderer.calls)
    {
        if (call.op == "set_cxform" && colours(call.cxform) == "m 1 0.501961 0 1 | o 0 0 0 0")
            found = true;
    }
    EXPECT_TRUE(found) << "the square is drawn with the clip's colours";

    // A ColorTransform through a Transform, at the next display.
    ActionAssembler more;
    more.push({"tr", "a"}).op(act::GetVariable).push({1, "flash"}).op(act::GetVariable).push({"geom"});
    more.op(act::GetMember).push({"Transform"}).op(act::NewMethod).op(act::SetVariable);
    // Read from the right, the six arguments are 1, 1, 0.5, 1, 0, 64: blue multiplier 0.5 and
    // green offset 64. "tr" and the member name wait below them for SetMember.
    more.push({"tr"}).op(act::GetVariable).push({"colorTransform", 64, 0, 1, 0.5, 1, 1, 6, "flash"});
    more.op(act::GetVariable).push({"geom"}).op(act::GetMember).push({"ColorTransform"}).op(act::NewMethod);
    more.op(act::SetMember).end();
    // Run directly in the root's environment, without advancing the movie, so the change is seen
    // by the very next display.
    astest::readActions(more.bytes())->execute(clip()->get_environment());
    m_renderer.calls.clear();
    m_root->display();
    found = false;
    for (const testsupport::RenderCall& call : m_renderer.calls)
    {
        // The multipliers left by setRGB are gone: assigning a ColorTransform replaces the whole
        // set of colours and does not combine with it.
        if (call.op == "set_cxform" && colours(call.cxform) == "m 1 1 0.5 1 | o 0 64 0 0")
            found = true;
    }
    EXPECT_TRUE(found) << colours(child("a")->m_cxform);
}

TEST_F(ColorObjectsInAMovie, ATransformKeptOnItsOwnClipLetsTheClipGo)
{
    // c = createEmptyMovieClip("c", 5); c.t = new Transform(c);
    // col = new Color(c); c.removeMovieClip()
    ActionAssembler code;
    // The arguments are pushed in reverse, so the name "c" comes first and the depth 5 second.
    code.push({5, "c", 2, "_root"}).op(act::GetVariable).push({"createEmptyMovieClip"}).op(act::CallMethod);
    code.op(act::Pop);
    code.push({"c"}).op(act::GetVariable).push({"t", "c"}).op(act::GetVariable).push({1, "flash"});
    code.op(act::GetVariable).push({"geom"}).op(act::GetMember).push({"Transform"}).op(act::NewMethod);
    code.op(act::SetMember);
    code.push({"col", "c"}).op(act::GetVariable).push({1, "Color"}).op(act::NewObject).op(act::SetVariable);
    loadWith(code);
    swf::weak_ptr<swf::character> c = child("c");
    ASSERT_TRUE(c.get_ptr());
    // This value keeps the Color at hand, so its target can still be asked for after the clip is
    // gone.
    swf::as_value col;
    clip()->get_member("col", &col);
    ASSERT_TRUE(col.to_object() && col.to_object()->is(16));
    swf::as_value held;
    c.get_ptr()->get_member("t", &held);
    ASSERT_TRUE(held.to_object() && held.to_object()->is(25));
    // The Transform leads to the clip, so the test must let go of it or its own reference would
    // keep the clip alive.
    held.set_undefined();
    ActionAssembler remove;
    remove.push({0, "c"}).op(act::GetVariable).push({"removeMovieClip"}).op(act::CallMethod).op(act::Pop).end();
    astest::readActions(remove.bytes())->execute(clip()->get_environment());
    // Removal takes the clip off the root's children at once; the object itself is freed later, by
    // a collection.
    EXPECT_EQ(child("c"), nullptr);
    // The root collects every 2 seconds of movie time.
    advance(50);
    EXPECT_EQ(c.get_ptr(), nullptr) << "the Transform on the clip no longer keeps it";
    EXPECT_EQ(static_cast<swf::as_color*>(col.to_object())->get_target(), nullptr);
}

} // namespace
