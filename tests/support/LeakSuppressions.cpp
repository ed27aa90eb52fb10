// Leaks of the libraries under the tests, not of this system: Xlib's
// input-method code keeps the strings it copies when SDL opens a window, and
// the software GL driver's compiler keeps a little of every context. Every
// test program links this definition (the build asks the linker for it), so
// the leak checker knows them whether or not the program draws, also when it
// runs outside CTest. The programs the tests start (the game, the tools) do
// not link it: CTest hands them the same list, tests/leak-suppressions.txt.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libX11.so\n"
           "leak:libLLVM\n";
}
