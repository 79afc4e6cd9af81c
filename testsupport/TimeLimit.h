// A test's time under ctest: the wait it is in, named when its time runs out, instead of ctest's silent kill.
#pragma once

namespace testsupport
{

/// Arms the time limit a test program has under ctest, which names it in `BRANTLE_TEST_TIMEOUT` (seconds): a little
/// before ctest would kill the program without a word, it says which test ran out of time and the wait it was in, and
/// ends through the program's ending-signal path (its servers stopped, its folder removed). Nothing without the
/// variable. Called once, from `beginTestProgram`.
void limitTestTime();

/// Where a test waits: the file and line of the call that waits. Made from the compiler's builtins, which every
/// compiler the project builds with has, where `std::source_location` needs a newer clang.
struct WaitPlace final {
    const char *file;
    unsigned line;

    /// As a default argument, the place of the call that left it out.
    static constexpr WaitPlace here(const char *file = __builtin_FILE(), unsigned line = __builtin_LINE())
    {
        return WaitPlace{file, line};
    }
};

/// While it lives, the program is waiting at `where` (the innermost of nested waits counts).
class WaitingAt final
{
public:
    explicit WaitingAt(const WaitPlace &where);
    ~WaitingAt();
    WaitingAt(const WaitingAt &) = delete;
    WaitingAt &operator=(const WaitingAt &) = delete;

private:
    // the wait around this one
    const char *m_file;
    unsigned m_line;
};

} // namespace testsupport
