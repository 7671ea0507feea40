// A lookup's result for a test's fixture helpers that hand out references: the object found, or, when
// there is none, a failure of the running test and an empty stand-in, so that a failed lookup ends in
// failed checks instead of a crash that takes the rest of the test binary with it. Test's thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <typename T>
T& Found(T* found, const std::string& what)
{
    if (found) return *found;
    ADD_FAILURE() << what << ": not found";
    static T* standIn = new T();  // never destroyed: no order of destruction to mind at exit
    return *standIn;
}

}  // namespace testsupport
