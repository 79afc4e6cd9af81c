// The support report: what it says about the application and this computer, and its mail.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "GantrixKit/DiagnosticReport.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Url.h"

namespace gantrix
{

class AppContext;
struct MacCalls;

/// The support report: what it says about the application and this computer, and the mail that carries it.
namespace Diagnostics
{

/// The host's own report fields, in order.
using Fields = std::vector<std::pair<std::string, std::string>>;

/// What the report reads from the running system.
struct Machine {
    std::string os; ///< the distribution and kernel
    std::string model; ///< the hardware's maker and model; empty when unknown
    std::vector<std::string> lines; ///< the application's log lines, oldest first
    DiagnosticReport::Identity identity; ///< what names the user and this computer
};

/// The running system, with the log lines of `subsystem`.
Machine machine(std::string_view subsystem);

/// The report of `app` at `version` (`build`): the version, system and computer fields, then `fields`; the log
/// lines and every field value with the home folder written "~" and as a terminal may show it, and without the lines
/// naming the user or the computer.
[[nodiscard]] std::string report(std::string_view app,
    std::string_view version,
    std::string_view build,
    const Fields &fields,
    const Machine &machine);
/// The report of the running application (its log lines are those of its bundle identifier).
[[nodiscard]] std::string report(const AppContext &context, const Fields &fields);

/// The in-process log lines of `subsystem`, oldest first, each "HH:mm:ss category: message".
std::vector<std::string> logLines(std::string_view subsystem);
/// The distribution's name and the kernel version, as "Ubuntu 24.04 LTS, Linux 6.8.0".
std::string osVersion();
/// The hardware's maker and model from the firmware tables under `root` (or the device tree's model); empty when
/// neither can be read.
std::string macModel(const std::filesystem::path &root = "/");

/// The mail link: to the support address when there is one, the report's subject, and `text` as the body.
[[nodiscard]] std::optional<Url> mailLink(const OwnerConfig &config,
    std::string_view app,
    std::string_view version,
    std::string_view build,
    std::string_view text);
/// Opens the report as a new mail in the desktop's mail program through `system`; the application sends nothing.
void mail(const AppContext &context, std::string_view text, const MacCalls &system);

} // namespace Diagnostics

} // namespace gantrix
