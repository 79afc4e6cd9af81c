#include "Brantle/IntentsBus.h"

#include <array>
#include <exception>
#include <optional>
#include <type_traits>

#include <QDBusMetaType>

#include "Brantle/BrantleIntentError.h"
#include "Brantle/Intents.h"
#include "Platform/SingleInstance.h"

namespace brantle
{

namespace
{

gantrix::Url linkOf(const QString &text)
{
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

std::optional<std::string> given(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toStdString());
}

} // namespace

IntentsBus::IntentsBus(platform::BusNode *node)
    : QDBusAbstractAdaptor(node)
    , m_node(node)
{
    qDBusRegisterMetaType<QList<QStringList>>();
}

std::string IntentsBus::errorName(const BrantleIntentError &error)
{
    static constexpr std::array<std::string_view, 11> cases{"NoApp",
        "NoProfile",
        "NotReady",
        "NotALink",
        "NothingToMatch",
        "NotASite",
        "NoBrowser",
        "NotALinkOrFile",
        "LinkTooLong",
        "TooManyLinks",
        "NotSaved"};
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
        OpenLinkIntent{linkOf(link), showPicker}.perform();
    });
}

void IntentsBus::OpenIn(const QString &link, const QString &browser, const QString &profile, bool privateWindow)
{
    guarded([&] {
        OpenInBrowserIntent{linkOf(link), browser.toStdString(), given(profile), privateWindow}.perform();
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

void IntentsBus::OpenClipboard()
{
    guarded([] {
        OpenClipboardIntent{}.perform();
    });
}

QString IntentsBus::NewRule(const QString &site, const QString &fromApp, const QString &browser, const QString &profile)
{
    return guarded([&] {
        const NewRuleIntent intent{given(site),
            given(fromApp),
            BrowserEntity{browser.toStdString(), {}},
            given(profile)};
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
