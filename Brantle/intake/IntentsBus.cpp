// The scripting actions on the session bus: argument checks, calls and error replies.
#include "Brantle/intake/IntentsBus.h"

#include <array>
#include <exception>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QPointer>

#include "Brantle/intake/Intents.h"
#include "Brantle/model/BrantleIntentError.h"
#include "BrantleCore/WordsActions.h"
#include "Platform/PlatformError.h"
#include "Platform/SingleInstance.h"

namespace brantle
{

namespace
{

// the bus gate hands the clipboard's callers on by this name, without waiting for their turn
static_assert(std::string_view(IntentsBus::interfaceName) == platform::SingleInstance::sharedCallInterface);

// The most characters a name or site handed to an action may have; far more than any has.
constexpr qsizetype maxNameLength = 4096;

gantrix::Url linkOf(const QString &text)
{
    // every UTF-16 unit is at least one byte: a text this long is refused before it is converted
    if (static_cast<std::size_t>(text.size()) > BrantleIntentError::maxLinkBytes) {
        throw BrantleIntentError::linkTooLong();
    }
    const std::string bytes = text.toStdString();
    // measured before it is parsed: a link no program can take is refused at once
    if (bytes.size() > BrantleIntentError::maxLinkBytes) {
        throw BrantleIntentError::linkTooLong();
    }
    const auto url = gantrix::Url::parseEncoding(bytes);
    if (!url) {
        throw BrantleIntentError::notALink();
    }
    return *url;
}

// A text too long to be what it claims to be is refused before anything is made of it: the caller hears why.
bool namesFit(platform::BusNode &node, std::initializer_list<const QString *> texts)
{
    for (const QString *text : texts) {
        if (text->size() > maxNameLength) {
            node.sendErrorReply(QDBusError::LimitsExceeded,
                QString::fromStdString(Words::busNameTooLong(text->size(), maxNameLength)));
            return false;
        }
    }
    return true;
}

std::string nameOf(const QString &text)
{
    return text.toStdString();
}

std::optional<std::string> given(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(nameOf(text));
}

} // namespace

IntentsBus::IntentsBus(platform::BusNode *node, std::function<void()> answered)
    : QDBusAbstractAdaptor(node)
    , m_node(node)
    , m_answered(std::move(answered))
{
    qDBusRegisterMetaType<QList<QStringList>>();
}

std::string IntentsBus::errorName(const BrantleIntentError &error)
{
    static constexpr std::array<std::string_view, 14> cases{"NoApp",
        "NoProfile",
        "NotReady",
        "NotALink",
        "NothingToMatch",
        "NotASite",
        "NoBrowser",
        "NotALinkOrFile",
        "LinkTooLong",
        "TooManyLinks",
        "NotSaved",
        "ProfileRefused",
        "NoClipboardLink",
        "NotACommand"};
    static_assert(cases.size() == std::variant_size_v<BrantleIntentError::Case>);
    return std::string(errorPrefix) + std::string(cases.at(error.value().index()));
}

void IntentsBus::refuse(platform::BusNode &node, const BrantleIntentError &error)
{
    node.sendErrorReply(QString::fromStdString(errorName(error)), QString::fromStdString(error.what()));
}

template<class Action>
auto IntentsBus::guarded(Action &&action) -> decltype(action())
{
    using Result = decltype(action());
    struct Answered {
        const std::function<void()> &then;
        ~Answered()
        {
            if (then) {
                then();
            }
        }
    } answered{m_answered};
    // a caller that gave up waiting was told the action failed: carrying it out now would make that untrue
    if (m_node->callerLeft()) {
        m_node->answerCallerLeft();
        if constexpr (!std::is_void_v<Result>) {
            return Result{};
        } else {
            return;
        }
    }
    // no exception may leave a bus call: each becomes the caller's error reply
    try {
        return action();
    } catch (const BrantleIntentError &error) {
        refuse(*m_node, error);
    } catch (const std::exception &error) {
        m_node->sendErrorReply(QDBusError::Failed, QString::fromStdString(error.what()));
    }
    if constexpr (!std::is_void_v<Result>) {
        return Result{};
    }
}

void IntentsBus::OpenLink(const QString &link, bool showPicker)
{
    guarded([&] {
        const OpenLinkIntent intent{linkOf(link), showPicker};
        // looked at again as late as can be: the caller may have given up since its call arrived
        if (m_node->callerLeftBeforeHandOn(1)) {
            return;
        }
        // a picker asked for while the application starts shows once the start has ended: the answer waits for it
        m_node->setDelayedReply(true);
        const QDBusMessage call = m_node->message();
        const QString bus = m_node->connection().name();
        intent.perform(
            [call, bus](const std::optional<BrantleIntentError> &error) {
                QDBusConnection(bus).send(error ? call.createErrorReply(QString::fromStdString(errorName(*error)),
                                              QString::fromStdString(error->what()))
                                                : call.createReply());
            },
            [call, bus, node = QPointer<platform::BusNode>(m_node)] {
                if (node == nullptr || !node->lookUp(call.service()).left) {
                    return true;
                }
                platform::platformLog().info("an action that waited for the start came from a caller that has left "
                                             "the bus (it gave up waiting): it is not carried out");
                QDBusConnection(bus).send(
                    call.createErrorReply(QDBusError::Disconnected, QString::fromStdString(Words::busCallerLeft())));
                return false;
            });
    });
}

QString IntentsBus::WhereWillItOpen(const QString &link)
{
    return guarded([&] {
        return QString::fromStdString(WhereWillItOpenIntent{linkOf(link)}.perform());
    });
}

void IntentsBus::Pause(bool pause)
{
    guarded([&] {
        PauseIntent{pause}.perform();
    });
}

void IntentsBus::OpenClipboard(const QString &activationToken)
{
    guarded([&] {
        if (!namesFit(*m_node, {&activationToken})) {
            return;
        }
        // the answer waits for the clipboard, which its owner may hand over only after this call returns
        m_node->setDelayedReply(true);
        OpenClipboardIntent{nameOf(activationToken)}.perform(
            [call = m_node->message(), bus = m_node->connection()](const std::optional<BrantleIntentError> &error) {
                QDBusConnection(bus).send(error ? call.createErrorReply(QString::fromStdString(errorName(*error)),
                                              QString::fromStdString(error->what()))
                                                : call.createReply());
            });
    });
}

QString IntentsBus::NewRule(const QString &site, const QString &fromApp, const QString &browser, const QString &profile)
{
    return guarded([&] {
        if (!namesFit(*m_node, {&site, &fromApp, &browser, &profile})) {
            return QString();
        }
        const NewRuleIntent intent{given(site), given(fromApp), BrowserEntity{nameOf(browser), {}}, given(profile)};
        return QString::fromStdString(intent.perform());
    });
}

QList<QStringList> IntentsBus::Browsers()
{
    return guarded([&] {
        QList<QStringList> list;
        for (const BrowserEntity &entity : BrowserQuery::allChoices()) {
            list.append(QStringList{QString::fromStdString(entity.id), QString::fromStdString(entity.name)});
        }
        return list;
    });
}

} // namespace brantle
