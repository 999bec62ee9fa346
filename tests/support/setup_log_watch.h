#pragma once

#include <cstdint>
#include <string>

namespace vidlark::test {

// What the setup log gains from the moment the watch is made: the lines a
// call under test writes, without those of earlier tests.
class SetupLogWatch {
public:
    SetupLogWatch();

    // The added lines, UTF-8, as written.
    std::string Added() const;

private:
    std::uintmax_t start_ = 0;
};

}  // namespace vidlark::test
