// Linked into the test binaries of the show layer and above: every test starts with the log in
// its starting state, whatever the test before it changed.
#include <gtest/gtest.h>

#include "show/log.h"

namespace {

class PutLogBack final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { ::LogReset(); }
};

const bool kLogResetAfterEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new PutLogBack);
    return true;
}();

}  // namespace
