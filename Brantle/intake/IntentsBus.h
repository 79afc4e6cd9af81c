// IntentsBus: the scripting actions as a session-bus interface, with their error names.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace platform
{
class BusNode;
}

namespace brantle
{

class BrantleIntentError;

/// The scripting actions on the session bus, an interface of the instance's exported node beside
/// org.freedesktop.Application. A failed action answers with the error name of its case
/// ("com.gantrix.Brantle.Error.NotALink", ...) and its English text.
class IntentsBus final : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.gantrix.Brantle.Actions")
    Q_DISABLE_COPY_MOVE(IntentsBus)

public:
    /// The interface's name.
    static constexpr const char *interfaceName = "com.gantrix.Brantle.Actions";
    /// The prefix of the error names, followed by the case ("NotALink").
    static constexpr std::string_view errorPrefix = "com.gantrix.Brantle.Error.";

    /// The interface on `node`, the object the instance exports (made before the object is exported); `answered`
    /// runs after each call has its answer, a refused one included.
    explicit IntentsBus(platform::BusNode *node, std::function<void()> answered = {});
    /// The error name of an action error ("com.gantrix.Brantle.Error.NoProfile").
    static std::string errorName(const BrantleIntentError &error);
    /// Answers the call `node` is handling with the error's name and text.
    static void refuse(platform::BusNode &node, const BrantleIntentError &error);

public Q_SLOTS:
    /// Routes a web or mail link, or shows the picker for it; a picker asked for while the application starts is
    /// answered once the start has ended and it shows.
    void OpenLink(const QString &link, bool showPicker);
    /// Where a link would open and why.
    QString WhereWillItOpen(const QString &link);
    /// Pauses (true) or resumes (false) routing.
    void Pause(bool pause);
    /// Routes the link on the clipboard, as the clipboard hot key does, with the activation token of the click
    /// that asked ("" for none). Answers once the clipboard was read: an error when it gave no link.
    void OpenClipboard(const QString &activationToken);
    /// Adds a rule ("" site, app or profile: none) and returns its summary.
    QString NewRule(const QString &site, const QString &fromApp, const QString &browser, const QString &profile);
    /// The browsers an action can name, in order: pairs of identifier and name.
    QList<QStringList> Browsers();

private:
    template<class Action>
    auto guarded(Action &&action) -> decltype(action());

    platform::BusNode *m_node;
    std::function<void()> m_answered;
};

} // namespace brantle
