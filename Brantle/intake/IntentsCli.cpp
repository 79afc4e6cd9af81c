// The command line: reads links or an action and its options, and asks the running instance over the bus.
#include "Brantle/intake/IntentsCli.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include "Brantle/intake/BackgroundLog.h"
#include "Brantle/intake/IntentsBus.h"
#include "Brantle/model/DefaultHandlerSeam.h"
#include "BrantleCore/BusFailure.h"
#include "BrantleCore/TypedLink.h"
#include "BrantleCore/WordsCommands.h"
#include "BrantleForward/Programs.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Text.h"
#include "Platform/Autostart.h"
#include "Platform/ChildStart.h"
#include "Platform/DesktopIds.h"
#include "Platform/InstanceAddress.h"
#include "Platform/InstanceClient.h"

namespace brantle::Cli
{

namespace
{

using Kind = Command::Kind;

constexpr int busTimeoutMs = 25000;
constexpr int startDeadlineMs = 15000;

const std::map<std::string_view, Kind> &actionWords()
{
    static const std::map<std::string_view, Kind> words{
        {"open", Kind::open},
        {"where", Kind::where},
        {"pause", Kind::pause},
        {"resume", Kind::resume},
        {"open-clipboard", Kind::openClipboard},
        {"new-rule", Kind::newRule},
        {"browsers", Kind::browsers},
    };
    return words;
}

// "-" alone names no option.
bool isOption(std::string_view arg)
{
    return arg.size() > 1 && arg.front() == '-';
}

// The error echoes what was typed as a terminal may show it: a typed escape cannot retitle the window or turn a line
// round.
Command usage(const std::string &error)
{
    Command command;
    command.kind = Kind::usageError;
    command.error = gantrix::Text::printable(error);
    return command;
}

// The value options and flags each action takes.
struct Options {
    std::vector<std::string_view> values;
    std::vector<std::string_view> flags;
    std::size_t positional = 0;
};

Options optionsOf(Kind kind)
{
    switch (kind) {
    case Kind::open:
        return {{}, {"--picker"}, 1};
    case Kind::where:
        return {{}, {}, 1};
    case Kind::newRule:
        return {{"--site", "--from-app", "--browser", "--profile"}, {}, 0};
    default:
        return {};
    }
}

void store(Command &command, std::string_view option, std::string value)
{
    if (option == "--browser") {
        command.browser = std::move(value);
    } else if (option == "--profile") {
        command.profile = std::move(value);
    } else if (option == "--site") {
        command.site = std::move(value);
    } else if (option == "--from-app") {
        command.fromApp = std::move(value);
    } else if (option == "--picker") {
        command.picker = true;
    }
}

Command checked(Command command, std::string_view word)
{
    if (command.kind == Kind::newRule && !command.browser) {
        return usage(Words::cliNewRuleNeedsBrowser());
    }
    if (command.kind == Kind::open || command.kind == Kind::where) {
        if (command.link.empty()) {
            return usage(Words::cliNeedsLink(word));
        }
        // asked where a link would go, typed text is read as the rule tester reads it (a bare host is https)
        if (command.kind == Kind::where) {
            // no host name starts with "-": such a text (after "--") is no bare host either
            const auto link = command.link.starts_with('-') ? std::nullopt : TypedLink::read(command.link);
            if (!link) {
                return usage(Words::cliNotALink(word, command.link));
            }
            command.link = link->absoluteString();
        } else if (!isLink(command.link)) {
            return usage(Words::cliNotALinkNoScheme(word, command.link));
        }
    }
    return command;
}

Command parseAction(Kind kind, std::string_view word, const std::vector<std::string> &arguments)
{
    Command command;
    command.kind = kind;
    const Options options = optionsOf(kind);
    std::size_t positional = 0;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || !isOption(arg)) {
            if (++positional > options.positional) {
                return usage(Words::cliUnexpectedArgument(word, arg));
            }
            command.link = arg;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        if (!arg.starts_with("--")) {
            return usage(Words::cliActionUnknownOption(word, arg));
        }
        if (std::find(options.flags.begin(), options.flags.end(), name) != options.flags.end()
            && equals == std::string::npos) {
            store(command, name, {});
            continue;
        }
        if (std::find(options.values.begin(), options.values.end(), name) == options.values.end()) {
            return usage(Words::cliActionUnknownOption(word, arg));
        }
        if (equals != std::string::npos) {
            store(command, name, arg.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            store(command, name, arguments[++i]);
        } else {
            return usage(Words::cliNeedsValue(name));
        }
    }
    return checked(std::move(command), word);
}

// The first lines the instance wrote to the log from the offset on.
std::string firstLines(const std::filesystem::path &log, std::uintmax_t offset)
{
    constexpr int wanted = 3;
    std::ifstream in(log);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string lines;
    std::string line;
    for (int count = 0; count < wanted && std::getline(in, line);) {
        if (!line.empty()) {
            // whatever wrote to the log, each line reaches the terminal as one line it may show
            lines += (lines.empty() ? "" : "\n") + gantrix::Text::printable(line);
            ++count;
        }
    }
    return lines;
}

// Makes sure an instance answers at the address, starting this program when none does; empty when it answers,
// else why not.
std::string ensureRunning(QDBusConnection &bus, const platform::InstanceAddress &address)
{
    const std::string didNotStart = Words::cliDidNotStart(gantrix::OwnerConfig::main().product().name);
    const QString name = QString::fromStdString(address.busName);
    QDBusConnectionInterface *daemon = bus.interface();
    if (daemon == nullptr) {
        return didNotStart;
    }
    if (daemon->isServiceRegistered(name).value()) {
        return {};
    }
    QDBusServiceWatcher watcher(name, bus, QDBusServiceWatcher::WatchForRegistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    QTimer::singleShot(startDeadlineMs, &loop, &QEventLoop::quit);

    // left alive on purpose: its destructor would end the instance, which runs on after this client
    auto *starter = new QProcess;
    starter->setProgram(QCoreApplication::applicationFilePath());
    // a start for an action shows nothing but what the action shows
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(programs::quietStart), QStringLiteral("1"));
    starter->setProcessEnvironment(environment);
    starter->setStandardInputFile(QProcess::nullDevice());
    const auto log = BackgroundLog::open();
    std::error_code ec;
    const std::uintmax_t offset = log ? std::filesystem::file_size(*log, ec) : 0;
    const QString output = log ? QString::fromStdString(log->string()) : QProcess::nullDevice();
    starter->setStandardOutputFile(output, QIODevice::Append);
    starter->setStandardErrorFile(output, QIODevice::Append);
    // its own session, and the signals of a fresh one: closing the terminal of this client does not end it
    starter->setChildProcessModifier([] {
        ::setsid();
        platform::resetSignalsForProgram();
    });
    QObject::connect(starter, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(starter, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    starter->start();
    if (!daemon->isServiceRegistered(name).value() && starter->state() != QProcess::NotRunning) {
        loop.exec();
    }
    if (daemon->isServiceRegistered(name).value()) {
        return {};
    }
    if (starter->state() == QProcess::NotRunning && log) {
        const std::string first = firstLines(*log, ec ? 0 : offset);
        if (!first.empty()) {
            return Words::cliCouldNotStart(gantrix::OwnerConfig::main().product().name,
                first,
                gantrix::Text::printable(log->string()));
        }
    }
    return didNotStart;
}

QDBusMessage callAction(QDBusConnection &bus,
    const platform::InstanceAddress &address,
    const char *method,
    const QList<QVariant> &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(address.busName),
        QString::fromStdString(address.objectPath),
        QString::fromLatin1(IntentsBus::interfaceName),
        QString::fromLatin1(method));
    call.setArguments(arguments);
    // an instance busy with other callers' calls takes this one a little later
    platform::InstanceClient::BusyRetry busy(
        platform::InstanceClient::BusyRetry::Clock::now() + std::chrono::milliseconds(busTimeoutMs));
    QDBusMessage reply = bus.call(call, QDBus::Block, busTimeoutMs);
    while (reply.type() == QDBusMessage::ErrorMessage
        && reply.errorName().toStdString() == platform::InstanceClient::busyError && busy.again()) {
        reply = bus.call(call, QDBus::Block, busTimeoutMs);
    }
    return reply;
}

// The identifier and name of every browser the instance knows.
std::vector<std::pair<std::string, std::string>> browserList(const QDBusMessage &reply)
{
    std::vector<std::pair<std::string, std::string>> browsers;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return browsers;
    }
    for (const QStringList &browser : qdbus_cast<QList<QStringList>>(reply.arguments().front())) {
        if (browser.size() == 2) {
            browsers.emplace_back(browser.at(0).toStdString(), browser.at(1).toStdString());
        }
    }
    return browsers;
}

// What the instance answers as a terminal may show it (`Text::printable`): a browser's name cannot move the cursor,
// retitle the window, change the colours or turn a line round. An answer of several lines keeps its line breaks
// (`keepLines`), the instance having escaped those of the names in it; a name in a list never does.
std::string printable(const QString &text, bool keepLines = false)
{
    return gantrix::Text::printable(text.toStdString(), keepLines);
}

// Why a call failed, as the terminal shows it: the instance's own words on one line (whoever owns the name answers,
// and a line break of theirs would start a line that reads as this program's), but in place of the words of the bus
// or its library (a call that got no answer from a frozen instance, a full queue) this program's own.
std::string failure(const QDBusMessage &reply)
{
    // the instance answers from its unique name; the bus daemon from its own, the library here from none
    const auto from =
        reply.service().startsWith(QLatin1Char(':')) ? BusFailure::From::instance : BusFailure::From::elsewhere;
    if (const auto said =
            BusFailure::sentence(reply.errorName().toStdString(), from, gantrix::OwnerConfig::main().product().name)) {
        return "brantle: " + *said;
    }
    return printable(reply.errorMessage());
}

QString text(const std::optional<std::string> &value)
{
    return QString::fromStdString(value.value_or(std::string()));
}

} // namespace

bool isLink(std::string_view text)
{
    // only the scheme is checked here: the instance reads the rest and says what is wrong with a bad link
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text.front()))) {
        return false;
    }
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

Command parse(const std::vector<std::string> &arguments)
{
    if (arguments.empty()) {
        return Command{};
    }
    const std::string &first = arguments.front();
    if (first == "--help" || first == "-h" || first == "help") {
        Command command;
        command.kind = Kind::help;
        return command;
    }
    if (first == "--version" && arguments.size() == 1) {
        Command command;
        command.kind = Kind::version;
        return command;
    }
    if (const auto action = actionWords().find(first); action != actionWords().end()) {
        return parseAction(action->second, first, arguments);
    }
    Command command;
    bool optionsEnded = false;
    for (const std::string &arg : arguments) {
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
            continue;
        }
        if (isOption(arg) && !optionsEnded) {
            // the switches of render and check launches are not links
            const std::string_view name = std::string_view(arg).substr(0, arg.find('='));
            if (DefaultHandlerSeam::checkSwitches().contains(name)) {
                continue;
            }
            if (arg == platform::Autostart::loginSwitch) {
                command.atLogin = true;
                continue;
            }
            return usage(Words::cliUnknownOption(arg));
        }
        // each text stands on its own (after "--" too, where nothing is an option): one that is no link or file (an
        // empty one too) is named as it is dropped, the others go
        command.links.push_back(arg);
    }
    return command;
}

std::optional<std::string> browserId(std::string_view typed,
    const std::vector<std::pair<std::string, std::string>> &browsers)
{
    const auto find = [&](auto matches) -> std::optional<std::string> {
        const auto found = std::find_if(browsers.begin(), browsers.end(), matches);
        return found == browsers.end() ? std::nullopt : std::optional(found->first);
    };
    if (auto id = find([&](const auto &b) {
            return b.first == typed;
        })) {
        return id;
    }
    const std::string aliased = platform::DesktopIds::appId(typed);
    if (auto id = find([&](const auto &b) {
            return b.first == aliased;
        })) {
        return id;
    }
    const QString name = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    return find([&](const auto &b) {
        return QString::fromStdString(b.second).compare(name, Qt::CaseInsensitive) == 0;
    });
}

std::string helpText()
{
    return Words::cliHelp(gantrix::OwnerConfig::main().product().name);
}

int run(const Command &command, const platform::InstanceAddress &address, std::ostream &out, std::ostream &err)
{
    // a connection of the command's own: a call it gave up on leaves the bus with it before the user is told
    const QString connection = QStringLiteral("brantle-command");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
    const auto leave = [&bus, &connection] {
        bus = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(connection);
    };
    if (!bus.isConnected()) {
        err << Words::cliNoSessionBus(gantrix::OwnerConfig::main().product().name) << '\n';
        return 1;
    }
    if (const std::string notRunning = ensureRunning(bus, address); !notRunning.empty()) {
        err << notRunning << '\n';
        return 1;
    }
    qDBusRegisterMetaType<QList<QStringList>>();
    QDBusMessage reply;
    const QString link = QString::fromStdString(command.link);
    Command resolved = command;
    if (command.browser) {
        // a desktop-file ID or a name stands for the identifier; an unknown one is refused by the instance
        const QDBusMessage browsers = callAction(bus, address, "Browsers", {});
        if (browsers.type() == QDBusMessage::ErrorMessage) {
            leave();
            err << failure(browsers) << '\n';
            return 1;
        }
        const auto id = browserId(*command.browser, browserList(browsers));
        resolved.browser = id.value_or(*command.browser);
    }
    switch (command.kind) {
    case Kind::open:
        reply = callAction(bus, address, "OpenLink", {link, command.picker});
        break;
    case Kind::where:
        reply = callAction(bus, address, "WhereWillItOpen", {link});
        break;
    case Kind::pause:
    case Kind::resume:
        reply = callAction(bus, address, "Pause", {command.kind == Kind::pause});
        break;
    case Kind::openClipboard:
        // the click's token lets the instance bring a window forward where only a focused one may read the clipboard
        reply = callAction(bus, address, "OpenClipboard", {qEnvironmentVariable("XDG_ACTIVATION_TOKEN")});
        break;
    case Kind::newRule:
        reply = callAction(bus,
            address,
            "NewRule",
            {text(command.site), text(command.fromApp), text(resolved.browser), text(command.profile)});
        break;
    case Kind::browsers:
        reply = callAction(bus, address, "Browsers", {});
        break;
    default:
        err << Words::cliNotAnAction() << '\n';
        return 1;
    }
    if (reply.type() != QDBusMessage::ReplyMessage) {
        leave();
        err << failure(reply) << '\n';
        return 1;
    }
    const QList<QVariant> values = reply.arguments();
    if (command.kind == Kind::where || command.kind == Kind::newRule) {
        out << (values.isEmpty() ? std::string() : printable(values.front().toString(), true)) << '\n';
    } else if (command.kind == Kind::browsers && !values.isEmpty()) {
        for (const auto &[id, name] : browserList(reply)) {
            out << gantrix::Text::printable(id) << '\t' << gantrix::Text::printable(name) << '\n';
        }
    }
    return 0;
}

} // namespace brantle::Cli
