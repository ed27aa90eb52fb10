// Releases what a pointer holds the way its type is released, and nulls
// the pointer. Each type that is released so declares its own
// specialisation beside its class.
#pragma once

template <class T>
void SafeDelete(T*& pointer);
