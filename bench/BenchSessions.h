// The display sessions the application benches run on (Xvfb, headless sway, kwin and mutter), and typing into the
// focused window of each as a person would.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BuildPaths.h"
#include "Platform/tests/x11/XvfbSession.h"
#include "bench/BenchDesktop.h"
#include "testsupport/KWinSession.h"
#include "testsupport/MutterSession.h"
#include "testsupport/SwaySession.h"

namespace bench
{

enum class Session {
    xvfb,
    sway,
    kwin,
    mutter
};

inline const char *sessionName(Session kind)
{
    switch (kind) {
    case Session::xvfb:
        return "Xvfb";
    case Session::sway:
        return "sway";
    case Session::kwin:
        return "kwin";
    case Session::mutter:
        return "mutter";
    }
    return "?";
}

/// One display session for a bench; it outlives the homes made on it. A session whose server is not installed says
/// so in `missing`, and the bench skips it.
class DisplaySession
{
public:
    explicit DisplaySession(Session kind)
        : m_kind(kind)
    {
        switch (kind) {
        case Session::xvfb:
            m_x = std::make_unique<testsupport::XvfbSession>();
            if (!m_x->running()) {
                m_missing = "no X server: " + m_x->failure();
            }
            return;
        case Session::sway:
            m_sway = std::make_unique<testsupport::SwaySession>();
            m_wayland = m_sway->running() ? m_sway->display() : std::string();
            m_missing = m_sway->running() ? std::string() : "no sway: " + m_sway->failure();
            return;
        case Session::kwin:
            m_kwin = std::make_unique<testsupport::KWinSession>();
            m_wayland = m_kwin->running() ? m_kwin->display() : std::string();
            m_missing = m_kwin->running() ? std::string() : "no kwin: " + m_kwin->failure();
            return;
        case Session::mutter:
            m_mutter = std::make_unique<testsupport::MutterSession>();
            m_wayland = m_mutter->running() ? m_mutter->display() : std::string();
            m_missing = m_mutter->running() ? std::string() : "no mutter: " + m_mutter->failure();
            return;
        }
    }
    DisplaySession(const DisplaySession &) = delete;
    DisplaySession &operator=(const DisplaySession &) = delete;

    /// Why the session cannot run here; empty when it runs.
    const std::string &missing() const { return m_missing; }
    bool wayland() const { return !m_wayland.empty(); }
    const std::string &x11() const { return m_x->display(); }

    /// Points this process's environment (which the programs it starts inherit) at the display.
    void use() const
    {
        if (wayland()) {
            ::setenv("WAYLAND_DISPLAY", m_wayland.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "wayland", 1);
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", m_x->display().c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("WAYLAND_DISPLAY");
        }
    }

    /// Types one key (`Escape`, `ctrl+w`) into the focused window; false when it could not be sent.
    bool type(const std::string &key) const
    {
        if (m_kind == Session::xvfb) {
            return finish(start({"xdotool", "key", key})) == 0;
        }
        if (m_kind == Session::mutter) {
            // evdev codes of the few keys the benches press
            const std::vector<std::pair<std::string, std::vector<unsigned>>> codes{{"Escape", {1}},
                {"ctrl+w", {29, 17}}};
            for (const auto &[name, stroke] : codes) {
                if (name == key) {
                    return m_mutter->keys({stroke});
                }
            }
            return false;
        }
        const std::string keyboard = std::string(BRANTLE_BUILD_DIR) + "/testsupport/virtual-keyboard";
        return finish(start({keyboard, key})) == 0;
    }

private:
    Session m_kind;
    std::unique_ptr<testsupport::XvfbSession> m_x;
    std::unique_ptr<testsupport::SwaySession> m_sway;
    std::unique_ptr<testsupport::KWinSession> m_kwin;
    std::unique_ptr<testsupport::MutterSession> m_mutter;
    std::string m_wayland;
    std::string m_missing;
};

} // namespace bench
