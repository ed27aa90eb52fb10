// Support for tests that make real GL contexts (folders named "gl").
#pragma once

namespace testsupport
{

//! Keeps one EGL display initialised for the rest of the process, so Mesa's
//! driver stays loaded while tests make and destroy their contexts. Each
//! unload of the software driver leaks a little of its compiler's memory, and
//! once unloaded its code can no longer be named in leak reports; keeping it
//! loaded also spares reloading it for every context. Call it from the
//! SetUp of every fixture that makes a context; calls after the first do
//! nothing. Returns false when no display can be initialised.
bool holdGLDriver();

} // namespace testsupport
