#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace vidlark::test {

// Made on the host as link_fixture.cmake lays it out; CTest makes it before
// the tests that walk it.
inline const std::wstring LinkFixture = L"C:\\vidlark-link-fixture";

// Fails the calling test, rather than letting it pass for the wrong reason,
// when the fixture is missing or its links do not read as reparse points.
inline ::testing::AssertionResult LinkFixtureIsReady()
{
    const DWORD attributes = GetFileAttributesW((LinkFixture + L"\\link-to-real").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return ::testing::AssertionFailure()
               << "C:\\vidlark-link-fixture\\link-to-real is missing or not a link; run the tests "
                  "through ctest, which makes it with tests/support/make_link_fixture.sh";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace vidlark::test
