// A test's time under ctest: the wait it is in, named when its time runs out, instead of ctest's silent kill.
#pragma once

#include <source_location>

namespace testsupport
{

/// Arms the time limit a test program has under ctest, which names it in `BRANTLE_TEST_TIMEOUT` (seconds): a little
/// before ctest would kill the program without a word, it says which test ran out of time and the wait it was in, and
/// ends through the program's ending-signal path (its servers stopped, its folder removed). Nothing without the
/// variable. Called once, from `beginTestProgram`.
void limitTestTime();

/// While it lives, the program is waiting at `where` (the innermost of nested waits counts).
class WaitingAt final
{
public:
    explicit WaitingAt(const std::source_location &where);
    ~WaitingAt();
    WaitingAt(const WaitingAt &) = delete;
    WaitingAt &operator=(const WaitingAt &) = delete;

private:
    // the wait around this one
    const char *m_file;
    unsigned m_line;
};

} // namespace testsupport
