// One method of an ActionScript 3 block, callable like any script function,
// with a small interpreter for the instructions a class constructor of the
// menus uses: constants, locals, scopes, name lookups, property reads and
// writes, calls for effect and returnvoid. Any other instruction ends the
// method with a log line; so does any instruction that would pop below the
// stack, name a register, pool entry or operand the method does not have.
#pragma once

#include "as/abc_def.h"
#include "as/as_function.h"

namespace swf
{

class as_3_function : public as_function
{
public:
    // Its this-reference points at itself; its member "prototype" is a new
    // plain object. The block is held weakly: a block owns its methods, and
    // a method outliving its block does nothing when called.
    as_3_function(abc_def* abc, int method, player* p);
    ~as_3_function() override;

    bool is(int class_id) const override { return class_id == 6 || as_function::is(class_id); }
    // Registers: local count + 1, register 0 the this object; scopes: the
    // global object and, when the global object has it, flash.Events. The
    // call's arguments stay out of the registers.
    void operator()(const fn_call& fn) override;

    // Runs the code; `result` (may be null) becomes undefined at returnvoid.
    void execute(array<as_value>& registers, array<as_value>& stack, array<as_value>& scope, as_value* result);

    // Hooks of a compiler this player does not have.
    void compile() {}
    void compile_stack_resize(int) {}

    // The method_info record.
    void read(abc_reader& in);
    // The method_body_info record less its method index; replaces an
    // earlier body's fields.
    void read_body(abc_reader& in);
    // Reads a body that belongs to no method, to step over it.
    static void skip_body(abc_reader& in, abc_def* abc);

    // Null once the block is gone.
    abc_def* get_abc() { return m_abc.get_ptr(); }
    int get_method_index() const { return m_method; }

    method_info m_info;
    method_body m_body;

private:
    weak_ptr<abc_def> m_abc;
    int m_method;
};

} // namespace swf
