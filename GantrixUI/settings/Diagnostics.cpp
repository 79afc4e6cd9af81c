// Builds the support report from the running system and log lines, and its mail.
#include "GantrixUI/settings/Diagnostics.h"

#include <QString>
#include <QSysInfo>

#include "GantrixKit/AppContext.h"
#include "GantrixKit/Copy.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Log.h"
#include "GantrixUI/foundation/MacCalls.h"

namespace gantrix::Diagnostics
{

namespace
{

/// The first line of a small system file, trimmed; empty when it cannot be read.
std::string firstLine(const std::filesystem::path &path)
{
    std::error_code error;
    std::string content = readFile(path, error);
    if (error) {
        return {};
    }
    // the device tree ends its strings with a zero byte
    content = content.substr(0, content.find_first_of(std::string("\n\0", 2)));
    const auto begin = content.find_first_not_of(" \t\r");
    const auto end = content.find_last_not_of(" \t\r");
    return begin == std::string::npos ? std::string() : content.substr(begin, end - begin + 1);
}

} // namespace

Machine machine(std::string_view subsystem)
{
    // a model that cannot be read (no firmware tables in a container) leaves the line empty
    return Machine{osVersion(), macModel(), logLines(subsystem), DiagnosticReport::Identity::current()};
}

std::string report(std::string_view app,
    std::string_view version,
    std::string_view build,
    const Fields &fields,
    const Machine &machine)
{
    Fields all{{"Version", std::string(version) + " (" + std::string(build) + ")"},
        {Copy::Diagnostics::systemField(), machine.os},
        {Copy::Diagnostics::computerField(), machine.model}};
    all.insert(all.end(), fields.begin(), fields.end());
    return DiagnosticReport::build(app, all, machine.lines, machine.identity);
}

std::string report(const AppContext &context, const Fields &fields)
{
    return report(context.product().name,
        AppContext::version(),
        AppContext::build(),
        fields,
        machine(context.bundleId()));
}

std::vector<std::string> logLines(std::string_view subsystem)
{
    return Log::recentLines(subsystem);
}

std::string osVersion()
{
    const std::string product = QSysInfo::prettyProductName().toStdString();
    const std::string kernel = QSysInfo::kernelType().toStdString();
    const std::string kernelVersion = QSysInfo::kernelVersion().toStdString();
    if (kernel.empty()) {
        return product;
    }
    // "Linux" capitalised as people write it
    const std::string kernelName = kernel == "linux" ? "Linux" : kernel;
    return product + ", " + kernelName + " " + kernelVersion;
}

std::string macModel(const std::filesystem::path &root)
{
    const std::filesystem::path dmi = root / "sys/class/dmi/id";
    const std::string vendor = firstLine(dmi / "sys_vendor");
    const std::string product = firstLine(dmi / "product_name");
    if (!product.empty()) {
        // the maker often repeats itself in the model name
        return vendor.empty() || product.starts_with(vendor) ? product : vendor + " " + product;
    }
    if (!vendor.empty()) {
        return vendor;
    }
    return firstLine(root / "proc/device-tree/model");
}

std::optional<Url> mailLink(const OwnerConfig &config,
    std::string_view app,
    std::string_view version,
    std::string_view build,
    std::string_view text)
{
    UrlComponents parts;
    parts.scheme = "mailto";
    // no support address: the mail opens without a recipient
    parts.path = config.supportEmail().value_or("");
    parts.setQueryItems(
        {QueryItem{"subject", Copy::Diagnostics::subject(app, version, build)}, QueryItem{"body", std::string(text)}});
    return parts.url();
}

void mail(const AppContext &context, std::string_view text, const MacCalls &system)
{
    const std::optional<Url> link =
        mailLink(context.config(), context.product().name, AppContext::version(), AppContext::build(), text);
    if (link && system.open) {
        system.open(*link);
    }
}

} // namespace gantrix::Diagnostics
