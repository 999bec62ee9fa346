#pragma once

#include "base/errors.h"

#include <gmock/gmock.h>

#include <string>

namespace vidlark::test {

// Matches a callable that throws BootstrapException with a message that
// matches `message` (a text, or any matcher of a wide string):
//   EXPECT_THAT([&] { Parse(arguments); }, ThrowsFailure(L"Missing value for --dir."));
template <typename MessageMatcher>
auto ThrowsFailure(const MessageMatcher& message)
{
    return ::testing::Throws<BootstrapException>(
        ::testing::Property(&BootstrapException::Message, ::testing::MatcherCast<const std::wstring&>(message)));
}

}  // namespace vidlark::test
