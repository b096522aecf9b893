// Functions of a shared library the program loads itself (dlopen), so
// that a run that never needs the library never pays for loading it.
#pragma once

#include <dlfcn.h>

// Sets `function` to `name` in `library`; false when the library lacks it.
template <typename Function>
[[nodiscard]] bool resolveFunction(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
