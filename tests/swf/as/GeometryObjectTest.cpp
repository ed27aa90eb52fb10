// The script classes Matrix and Point, made by scripts through their
// constructors (put on the global object here; the movie reaches them in
// the package flash.geom).
#include "BuiltinTestSupport.h"

#include "as/as_matrix.h"
#include "as/as_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

class GeometryObjects : public astest::BuiltinTest
{
protected:
    void SetUp() override
    {
        BuiltinTest::SetUp();
        // Constructors placed on the global object are found by NewObject as plain names, from any
        // target.
        m_player->get_global()->builtin_member("Matrix", swf::as_value(swf::as_global_matrix_ctor));
        m_player->get_global()->builtin_member("Point", swf::as_value(swf::as_global_point_ctor));
    }

    // new Class(args...) into the variable.
    void make(const char* variable, const char* cls, const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        // The variable's name goes in first and waits at the bottom for SetVariable. {2, 0, 0, 3}
        // for "m" stacks m, 3, 0, 0, 2, 4, Matrix, and NewObject consumes all but the "m".
        a.push({variable});
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), cls}).op(act::NewObject).op(act::SetVariable);
        runForTop(a);
    }

    // Null when the variable holds no object. The pointer is borrowed from the clip's variable, so
    // it should not be kept across a make that replaces that variable.
    swf::as_object* variable(const char* name)
    {
        swf::as_value v;
        m_clip->get_member(name, &v);
        return v.to_object();
    }

    // The class id is checked before the cast. On a mismatch the test is marked as failed and goes
    // on with a default matrix, so no other class is read as one.
    swf::matrix matrixOf(const char* name)
    {
        swf::as_object* obj = variable(name);
        EXPECT_TRUE(obj && obj->is(24));
        return obj && obj->is(24) ? static_cast<swf::as_matrix*>(obj)->m_matrix : swf::matrix();
    }

    // The variable's matrix applied to (x, y) through transformPoint, as
    // "x,y"; "undefined" when it answers nothing.
    std::string mapped(const char* matrixVariable, double x, double y)
    {
        // The point goes through the script variable "p", so whatever a test kept there is
        // replaced.
        make("p", "Point", {x, y});
        ActionAssembler a;
        // CallMethod takes the arguments, their count, the receiver and the method's name, with
        // the name on top.
        a.push({"p"}).op(act::GetVariable).push({1, matrixVariable}).op(act::GetVariable);
        a.push({"transformPoint"}).op(act::CallMethod);
        return pointText(runForTop(a));
    }

    static std::string pointText(const swf::as_value& v)
    {
        swf::as_object* obj = v.to_object();
        if (!obj || !obj->is(23))
            return v.to_string();
        // The coordinates are printed through as_value, so the text follows the script's number
        // format: 3 and not 3.000000.
        const swf::point& pt = static_cast<swf::as_point*>(obj)->m_point;
        return swf::as_value(pt.x).to_string() + std::string(",") + swf::as_value(pt.y).to_string();
    }

    void method(const char* target, const char* name, const std::vector<ActionAssembler::Item>& args)
    {
        callOnVariable(target, name, args);
    }
};

TEST_F(GeometryObjects, MatrixConstructionAndMapping)
{
    make("m", "Matrix", {});
    EXPECT_EQ(mapped("m", 3, 4), "3,4");
    EXPECT_TRUE(matrixOf("m") == swf::matrix::identity);

    make("m", "Matrix", {1, 2, 3, 4, 5, 6});
    // The six elements fill x' = 1x + 2y + 5 and y' = 3x + 4y + 6. So (1, 0) gives 6 and 9, and
    // (0, 1) gives 7 and 10.
    EXPECT_EQ(mapped("m", 1, 0), "6,9");
    EXPECT_EQ(mapped("m", 0, 1), "7,10");

    // Missing elements keep the identity's; a seventh argument is ignored.
    make("m", "Matrix", {2, 0, 0, 3});
    // Four arguments leave the translation at 0, so (1, 1) becomes (2, 3).
    EXPECT_EQ(mapped("m", 1, 1), "2,3");
    make("m", "Matrix", {1, 0, 0, 1, 5, 6, 99});
    EXPECT_EQ(mapped("m", 0, 0), "5,6");

    // An element that is no finite float is 0.
    make("m", "Matrix", {std::nan(""), HUGE_VAL, 1e300, 1, -HUGE_VAL, 7});
    // 1e300 is finite as a double but too large for a float, so it counts as not finite. The fifth
    // and sixth arguments land in the third column.
    const swf::matrix m = matrixOf("m");
    EXPECT_EQ(m.m_[0][0], 0.0f);
    EXPECT_EQ(m.m_[0][1], 0.0f);
    EXPECT_EQ(m.m_[1][0], 0.0f);
    EXPECT_EQ(m.m_[1][1], 1.0f);
    EXPECT_EQ(m.m_[0][2], 0.0f);
    EXPECT_EQ(m.m_[1][2], 7.0f);

    // a, b, ... are ordinary names: undefined, and setting them changes
    // nothing; the methods are not enumerable.
    make("m", "Matrix", {});
    ActionAssembler a;
    // The read leaves its result on the stack, while SetMember uses up its three values. That is
    // why one entry remains.
    a.push({"m"}).op(act::GetVariable).push({"a"}).op(act::GetMember);
    a.push({"m"}).op(act::GetVariable).push({"tx", 50}).op(act::SetMember);
    run(a);
    EXPECT_EQ(stack(), (std::vector<std::string>{"undefined"}));
    EXPECT_EQ(mapped("m", 0, 0), "0,0");
    // The one enumerable member is the "tx" just stored, kept as an ordinary member beside the
    // matrix.
    EXPECT_EQ(variable("m")->count_enumerable_members(), 1);
}

TEST_F(GeometryObjects, OperationsApplyAfterTheMatrix)
{
    make("m", "Matrix", {});
    method("m", "translate", {10, 20});
    method("m", "scale", {2, 2});
    // The origin moves to (10, 20) and is then doubled. In the other order the translation would
    // stay 10,20.
    EXPECT_EQ(mapped("m", 0, 0), "20,40");

    make("m", "Matrix", {});
    method("m", "rotate", {M_PI / 2});
    // The call is made here and not through mapped, because a float quarter turn leaves a tiny
    // remainder that would show in exact text.
    make("p", "Point", {1, 0});
    ActionAssembler a;
    a.push({"p"}).op(act::GetVariable).push({1, "m"}).op(act::GetVariable).push({"transformPoint"});
    a.op(act::CallMethod);
    const swf::as_value turned = runForTop(a);
    ASSERT_TRUE(turned.to_object() && turned.to_object()->is(23));
    const swf::point& pt = static_cast<swf::as_point*>(turned.to_object())->m_point;
    EXPECT_NEAR(pt.x, 0.0f, 1e-6f);
    // A positive angle turns the x axis towards the y axis, taking (1, 0) to (0, 1).
    EXPECT_NEAR(pt.y, 1.0f, 1e-6f);

    // concat(n): the receiver first, then n.
    make("m", "Matrix", {1, 0, 0, 1, 5, 0});
    make("n", "Matrix", {3, 0, 0, 3, 0, 0});
    ActionAssembler c;
    c.push({"n"}).op(act::GetVariable).push({1, "m"}).op(act::GetVariable).push({"concat"}).op(act::CallMethod);
    runForTop(c);
    // The translation comes first: (1 + 5) * 3 = 18 and 1 * 3 = 3. With n first, x would be 1 * 3
    // + 5 = 8.
    EXPECT_EQ(mapped("m", 1, 1), "18,3");
    // concat changes only its receiver, so n still just scales by 3.
    EXPECT_EQ(mapped("n", 1, 1), "3,3");
    // Too few arguments, or an argument of another class, change nothing.
    method("m", "translate", {1});
    method("m", "scale", {2});
    method("m", "rotate", {});
    method("m", "concat", {5});
    EXPECT_EQ(mapped("m", 1, 1), "18,3");
}

TEST_F(GeometryObjects, InvertAndClone)
{
    make("m", "Matrix", {2, 0, 0, 4, 6, 8});
    EXPECT_EQ(mapped("m", 1, 2), "8,16");
    method("m", "invert", {});
    // Undoes the mapping above: (8 - 6) / 2 = 1 and (16 - 8) / 4 = 2.
    EXPECT_EQ(mapped("m", 8, 16), "1,2");

    // A singular matrix: identity scale, the translation negated.
    make("m", "Matrix", {1, 2, 2, 4, 5, 7});
    // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse to compute. The arguments
    // passed here have no effect.
    method("m", "invert", {1, 2, 3});
    const swf::matrix inverse = matrixOf("m");
    EXPECT_EQ(inverse.m_[0][0], 1.0f);
    EXPECT_EQ(inverse.m_[0][1], 0.0f);
    EXPECT_EQ(inverse.m_[1][0], 0.0f);
    EXPECT_EQ(inverse.m_[1][1], 1.0f);
    EXPECT_EQ(inverse.m_[0][2], -5.0f);
    EXPECT_EQ(inverse.m_[1][2], -7.0f);

    make("m", "Matrix", {1, 0, 0, 1, 3, 4});
    ActionAssembler a;
    // "c" waits under the call for SetVariable. The 0 is the argument count for clone.
    a.push({"c", 0, "m"}).op(act::GetVariable).push({"clone"}).op(act::CallMethod).op(act::SetVariable);
    run(a);
    // Moving m after the copy shows that c has its own matrix: m now maps the origin to 103,104
    // and c still to 3,4.
    method("m", "translate", {100, 100});
    EXPECT_EQ(mapped("c", 0, 0), "3,4");
    EXPECT_EQ(mapped("m", 0, 0), "103,104");
    EXPECT_NE(variable("c"), variable("m"));
}

TEST_F(GeometryObjects, TransformPointWantsAPoint)
{
    make("m", "Matrix", {1, 0, 0, 1, 5, 5});
    ActionAssembler a;
    a.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    // The object gets x and y so that it looks like a Point, but the method tests the class and
    // not the members.
    a.push({"o"}).op(act::GetVariable).push({"x", 1}).op(act::SetMember);
    a.push({"o"}).op(act::GetVariable).push({"y", 2}).op(act::SetMember);
    a.push({"o"}).op(act::GetVariable).push({1, "m"}).op(act::GetVariable).push({"transformPoint"});
    a.op(act::CallMethod);
    EXPECT_EQ(describe(runForTop(a)), "undefined");
    EXPECT_EQ(describe(callOnVariable("m", "transformPoint", {})), "undefined");
    EXPECT_EQ(mapped("m", 0, 0), "5,5");
}

TEST_F(GeometryObjects, PointMembersAndMethods)
{
    // Only exactly two arguments set the coordinates. One, three or none give (0, 0), unlike
    // Matrix, which takes what it gets.
    for (const auto& args : {std::vector<ActionAssembler::Item>{7}, std::vector<ActionAssembler::Item>{1, 2, 3},
                             std::vector<ActionAssembler::Item>{}})
    {
        make("p", "Point", args);
        EXPECT_EQ(pointText(swf::as_value(variable("p"))), "0,0");
    }

    make("p", "Point", {3, 4});
    ActionAssembler len;
    len.push({"p"}).op(act::GetVariable).push({"length"}).op(act::GetMember);
    EXPECT_EQ(describe(runForTop(len)), "5");
    // The length is 5, so asking for 10 doubles both coordinates: (3, 4) becomes (6, 8). A length
    // of 0 or none at all leaves the point as it is.
    method("p", "normalize", {10});
    EXPECT_EQ(pointText(swf::as_value(variable("p"))), "6,8");
    method("p", "normalize", {0});
    EXPECT_EQ(pointText(swf::as_value(variable("p"))), "6,8");
    method("p", "normalize", {});
    EXPECT_EQ(pointText(swf::as_value(variable("p"))), "6,8");

    // Names in any case; length is computed, and writing it keeps nothing
    // that reads back.
    ActionAssembler a;
    // "X" reaches the x member and the text "4" is stored as a number, so the length is sqrt(9 +
    // 16) = 5.
    a.push({"p"}).op(act::GetVariable).push({"X", 3}).op(act::SetMember);
    a.push({"p"}).op(act::GetVariable).push({"y", "4"}).op(act::SetMember);
    a.push({"p"}).op(act::GetVariable).push({"Length", 99}).op(act::SetMember);
    a.push({"p"}).op(act::GetVariable).push({"LENGTH"}).op(act::GetMember);
    a.push({"p"}).op(act::GetVariable).push({"x"}).op(act::GetMember);
    run(a);
    // Values are listed in the order they were pushed: the length, which is 5 and not the 99
    // written, then x.
    EXPECT_EQ(stack(), (std::vector<std::string>{"5", "3"}));

    // (0, 0) normalized is (NaN, NaN); a Point keeps what it is given.
    make("z", "Point", {0, 0});
    // The length is 0, so scaling divides zero by zero.
    method("z", "normalize", {1});
    EXPECT_EQ(pointText(swf::as_value(variable("z"))), "NaN,NaN");
    // NaN and infinity pass through unchanged, whereas the Matrix constructor turns them into 0.
    make("q", "Point", {std::nan(""), HUGE_VAL});
    EXPECT_EQ(pointText(swf::as_value(variable("q"))), "NaN,inf");

    make("p", "Point", {1, 2});
    make("r", "Point", {10, 20});
    ActionAssembler sum;
    sum.push({"r"}).op(act::GetVariable).push({1, "p"}).op(act::GetVariable).push({"add"}).op(act::CallMethod);
    EXPECT_EQ(pointText(runForTop(sum)), "11,22");
    ActionAssembler diff;
    diff.push({"r"}).op(act::GetVariable).push({1, "p"}).op(act::GetVariable).push({"subtract"});
    diff.op(act::CallMethod);
    // The receiver minus the argument: 1 - 10 and 2 - 20. Both methods return a new Point, so p is
    // unchanged afterwards.
    EXPECT_EQ(pointText(runForTop(diff)), "-9,-18");
    EXPECT_EQ(pointText(swf::as_value(variable("p"))), "1,2");
    EXPECT_EQ(describe(callOnVariable("p", "add", {5})), "undefined");
    EXPECT_EQ(describe(callOnVariable("p", "add", {})), "undefined");

    swf::as_object* p = variable("p");
    EXPECT_TRUE(p->is(23) && p->is(0));
    EXPECT_FALSE(p->is(24));
    // x, y and length can be read by name but are not listed when a script enumerates the object.
    EXPECT_EQ(p->count_enumerable_members(), 0);
}

TEST_F(GeometryObjects, MethodsOnOtherObjectsDoNothing)
{
    make("m", "Matrix", {});
    make("p", "Point", {1, 1});
    ActionAssembler a;
    // The Point's normalize and the Matrix's translate moved to each other.
    a.push({"m"}).op(act::GetVariable).push({"norm", "p"}).op(act::GetVariable).push({"normalize"});
    // GetMember replaces p and the name with the function, leaving m, "norm" and the function for
    // SetMember.
    a.op(act::GetMember).op(act::SetMember);
    a.push({"p"}).op(act::GetVariable).push({"move", "m"}).op(act::GetVariable).push({"translate"});
    a.op(act::GetMember).op(act::SetMember);
    run(a);
    // The function is found on its new owner, but the receiver is now a Matrix, so normalize finds
    // no Point to work on and returns.
    method("m", "norm", {5});
    method("p", "move", {5, 5});
    EXPECT_EQ(mapped("m", 1, 1), "1,1");
    EXPECT_EQ(pointText(swf::as_value(variable("p"))), "1,1");
}

} // namespace
