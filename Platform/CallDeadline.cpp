// CallDeadline: the caller's deadline read from a call's platform data.
#include "Platform/CallDeadline.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>

#include "BrantleCore/WordsActions.h"
#include "Platform/InstanceClient.h"
#include "Platform/PlatformError.h"

namespace platform::CallDeadline
{

namespace
{

// The platform data among a call's arguments (the last a{sv}, as Open and Activate send it); empty when none.
QVariantMap platformDataOf(const QDBusMessage &call)
{
    const QList<QVariant> arguments = call.arguments();
    for (auto each = arguments.rbegin(); each != arguments.rend(); ++each) {
        if (each->typeId() == QMetaType::QVariantMap) {
            return each->toMap();
        }
        if (each->userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = each->value<QDBusArgument>();
            if (argument.currentSignature() == QLatin1String("a{sv}")) {
                return qdbus_cast<QVariantMap>(argument);
            }
        }
    }
    return {};
}

} // namespace

std::optional<std::uint64_t> of(const QDBusMessage &call)
{
    const QVariant value = platformDataOf(call).value(QLatin1String(InstanceClient::deadlineKey));
    if (value.typeId() != QMetaType::ULongLong) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(value.toULongLong());
}

bool tooNear(std::optional<std::uint64_t> deadline, std::uint64_t now)
{
    if (!deadline) {
        return false;
    }
    const auto room = static_cast<std::uint64_t>(std::chrono::microseconds(margin).count());
    // compared as a difference: a deadline far ahead never wraps around
    return *deadline <= now || *deadline - now <= room;
}

bool refuseTooNear(const QDBusContext &context, std::size_t links)
{
    if (!context.calledFromDBus()
        || !tooNear(of(context.message()), InstanceClient::monotonicMicroseconds(std::chrono::steady_clock::now()))) {
        return false;
    }
    platformLog().info("a call with {} {} came too near the moment its caller stops waiting: it is not carried out",
        links,
        links == 1 ? "link" : "links");
    context.sendErrorReply(
        QString::fromLatin1(InstanceClient::tooLateError.data(), InstanceClient::tooLateError.size()),
        QString::fromStdString(brantle::Words::busTooLate()));
    return true;
}

} // namespace platform::CallDeadline
