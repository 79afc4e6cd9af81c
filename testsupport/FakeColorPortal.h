// FakeColorPortal: a desktop portal on the tests' bus that answers the appearance's colour scheme.
#pragma once

#include <cstdint>

#include <QDBusConnection>
#include <QDBusVirtualObject>

namespace testsupport
{

/// A desktop portal serving only the colour-scheme setting (1 dark, 2 light, 0 no preference), answered like the real
/// one (Read: a variant inside a variant). It is another client of the session bus, as the real portal is, and gives
/// its name back when it goes, so a later test of the process finds the bus without a portal.
class FakeColorPortal final : public QDBusVirtualObject
{
public:
    explicit FakeColorPortal(std::uint32_t scheme);
    ~FakeColorPortal() override;
    FakeColorPortal(const FakeColorPortal &) = delete;
    FakeColorPortal &operator=(const FakeColorPortal &) = delete;

    /// True when it holds the portal's name: false without a session bus or when another portal runs there.
    bool running() const { return m_running; }
    /// The connection it answers on, which sends its signals.
    QDBusConnection &bus() { return m_bus; }
    /// Changes the scheme and announces it, as a desktop does when the user switches.
    void setScheme(std::uint32_t scheme);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusConnection m_bus;
    std::uint32_t m_scheme;
    bool m_running = false;
};

} // namespace testsupport
