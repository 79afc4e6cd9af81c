// The sender walk of one link, in CPU time: from the bus peer's PID (a shell this program started; the walk goes up
// past it to this program) to the application it belongs to, on a throw-away desktop of 100 entries whose programs
// are on PATH. Once with the identity the application keeps (the entries' programs read once per change of the
// application list), once with a new identity for each link (every entry listed and its program looked up again).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include "Platform/AppRegistry.h"
#include "Platform/ProcessIdentity.h"
#include "bench/BenchDesktop.h"

namespace fs = std::filesystem;

namespace
{

constexpr int entryCount = 100;

// A home whose applications folder holds `entryCount` entries running programs found in /usr/bin, and a shell that
// waits, standing for the sender.
class WalkDesktop
{
public:
    WalkDesktop()
        : m_session("bench-walk", "org.gantrix.Bench.Walk")
    {
        const fs::path applications = m_session.root() / "XDG_DATA_HOME" / "applications";
        int written = 0;
        std::error_code error;
        for (fs::directory_iterator it("/usr/bin", error), end; !error && it != end && written < entryCount;
             it.increment(error)) {
            if (!it->is_regular_file(error)) {
                continue;
            }
            const std::string program = it->path().filename().string();
            bench::writeText(applications / ("org.example.App" + std::to_string(written) + ".desktop"),
                "[Desktop Entry]\nType=Application\nName=App " + std::to_string(written) + "\nExec=" + program
                    + " %U\n");
            ++written;
        }
        if (written < entryCount) {
            bench::fail("too few programs in /usr/bin for the entries");
        }
        m_shell = bench::start({"/bin/sh", "-c", "read line"}, &m_hold);
    }

    ~WalkDesktop()
    {
        ::kill(m_shell, SIGTERM);
        bench::finish(m_shell);
        ::close(m_hold);
    }
    WalkDesktop(const WalkDesktop &) = delete;
    WalkDesktop &operator=(const WalkDesktop &) = delete;

    int sender() const { return m_shell; }

private:
    bench::PrivateSession m_session;
    pid_t m_shell = 0;
    int m_hold = -1;
};

WalkDesktop &desktop()
{
    static WalkDesktop walk;
    return walk;
}

void BM_SenderWalkKept(benchmark::State &state)
{
    const int sender = desktop().sender();
    const platform::ProcessIdentity identity(platform::liveAppRegistry(), "com.gantrix.Brantle");
    for (auto _ : state) {
        benchmark::DoNotOptimize(identity.senderApp(sender));
    }
}

void BM_SenderWalkNewForEachLink(benchmark::State &state)
{
    const int sender = desktop().sender();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            platform::ProcessIdentity(platform::liveAppRegistry(), "com.gantrix.Brantle").senderApp(sender));
    }
}

} // namespace

BENCHMARK(BM_SenderWalkKept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SenderWalkNewForEachLink)->Unit(benchmark::kMicrosecond);
