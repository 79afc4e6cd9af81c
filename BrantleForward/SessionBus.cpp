// A minimal session-bus client: address, authentication, message marshalling and one Open call.
#include "BrantleForward/SessionBus.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Platform/InstanceAddress.h"
#include "Platform/InstanceDoor.h"

namespace brantle::forward::SessionBus
{

namespace
{

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t methodCall = 1;
constexpr std::uint8_t methodReturn = 2;
constexpr std::uint8_t errorReply = 3;
constexpr std::uint8_t noAutoStart = 0x2;

enum Field : std::uint8_t {
    path = 1,
    interface = 2,
    member = 3,
    errorName = 4,
    replySerial = 5,
    destination = 6,
    sender = 7,
    signature = 8,
};

constexpr std::string_view busName = "org.freedesktop.DBus";

// the protocol's limit for one message
constexpr std::size_t maxMessage = 128U * 1024U * 1024U;
// what the forwarder holds of a message it did not ask for, and of the answer it waits for: anything larger is read
// past as it comes (the answers it asks for are a few hundred bytes)
constexpr std::size_t mostOther = 64U * 1024U;
constexpr std::size_t mostAnswer = 1024U * 1024U;

// Marshals values little-endian, each aligned as the protocol wants relative to the start of `data`.
class Writer
{
public:
    std::string data;

    void align(std::size_t boundary)
    {
        while (data.size() % boundary != 0) {
            data.push_back('\0');
        }
    }
    void byte(std::uint8_t value) { data.push_back(static_cast<char>(value)); }
    void u32(std::uint32_t value)
    {
        align(4);
        for (int shift = 0; shift < 32; shift += 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }
    void u64(std::uint64_t value)
    {
        align(8);
        for (int shift = 0; shift < 64; shift += 8) {
            byte(static_cast<std::uint8_t>(value >> shift));
        }
    }
    void patch(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i) {
            data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        }
    }
    void string(std::string_view text)
    {
        u32(static_cast<std::uint32_t>(text.size()));
        data.append(text);
        byte(0);
    }
    void signatureText(std::string_view text)
    {
        byte(static_cast<std::uint8_t>(text.size()));
        data.append(text);
        byte(0);
    }
    // An array: its length, the padding to its elements' alignment, then what `elements` writes.
    template<typename Elements>
    void array(std::size_t elementAlignment, Elements elements)
    {
        align(4);
        const std::size_t lengthAt = data.size();
        u32(0);
        align(elementAlignment);
        const std::size_t start = data.size();
        elements();
        patch(lengthAt, static_cast<std::uint32_t>(data.size() - start));
    }
};

struct Call {
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    std::string signature;
    std::string body;
    std::uint8_t flags = 0;
};

std::string marshal(const Call &call, std::uint32_t serial)
{
    Writer header;
    header.byte('l');
    header.byte(methodCall);
    header.byte(call.flags);
    header.byte(1);
    header.u32(static_cast<std::uint32_t>(call.body.size()));
    header.u32(serial);
    auto field = [&header](Field code, char type, std::string_view value) {
        header.align(8);
        header.byte(code);
        header.signatureText(std::string_view(&type, 1));
        if (type == 'g') {
            header.signatureText(value);
        } else {
            header.string(value);
        }
    };
    header.array(8, [&] {
        field(Field::path, 'o', call.path);
        field(Field::interface, 's', call.interface);
        field(Field::member, 's', call.member);
        field(Field::destination, 's', call.destination);
        if (!call.signature.empty()) {
            field(Field::signature, 'g', call.signature);
        }
    });
    header.align(8);
    return header.data + call.body;
}

Call busCall(std::string member)
{
    return Call{std::string(busName), "/org/freedesktop/DBus", std::string(busName), std::move(member), {}, {}, 0};
}

// A message read from the bus: what the caller looks at.
struct Message {
    std::uint8_t type = 0;
    std::optional<std::uint32_t> replySerial;
    std::string errorName;
    std::string sender;
    std::string signature;
    std::string body;
    bool bigEndian = false;

    // The body's first value when it is a string (an error's message, a name's owner).
    std::optional<std::string> firstString() const;
};

// Reads values of a message out of `data`, never past its end.
class Reader
{
public:
    Reader(std::string_view data, bool bigEndian)
        : m_data(data)
        , m_bigEndian(bigEndian)
    {
    }

    std::size_t position = 0;

    bool align(std::size_t boundary)
    {
        position = (position + boundary - 1) / boundary * boundary;
        return position <= m_data.size();
    }
    std::optional<std::uint8_t> byte()
    {
        if (position >= m_data.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(m_data[position++]);
    }
    std::optional<std::uint32_t> u32()
    {
        if (!align(4) || m_data.size() - position < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<std::uint8_t>(m_data[position + static_cast<std::size_t>(i)]);
            value |= static_cast<std::uint32_t>(b) << (m_bigEndian ? 8 * (3 - i) : 8 * i);
        }
        position += 4;
        return value;
    }
    std::optional<std::string> text(std::size_t length)
    {
        if (m_data.size() - position < length + 1) {
            return std::nullopt;
        }
        std::string value(m_data.substr(position, length));
        position += length + 1;
        return value;
    }
    std::optional<std::string> string()
    {
        const auto length = u32();
        return length ? text(*length) : std::nullopt;
    }
    std::optional<std::string> signatureText()
    {
        const auto length = byte();
        return length ? text(*length) : std::nullopt;
    }

private:
    std::string_view m_data;
    bool m_bigEndian;
};

std::optional<std::string> Message::firstString() const
{
    if (!signature.starts_with('s')) {
        return std::nullopt;
    }
    Reader reader(body, bigEndian);
    return reader.string();
}

// Parses a message's fixed header and header fields (`data` holds at least them, and the body when `withBody`);
// none when they are malformed.
std::optional<Message> parse(std::string_view data, bool withBody)
{
    if (data.size() < 16) {
        return std::nullopt;
    }
    Message message;
    message.bigEndian = data[0] == 'B';
    message.type = static_cast<std::uint8_t>(data[1]);
    Reader reader(data, message.bigEndian);
    reader.position = 4;
    const auto bodyLength = reader.u32();
    reader.u32();
    const auto fieldsLength = reader.u32();
    if (!bodyLength || !fieldsLength) {
        return std::nullopt;
    }
    const std::size_t fieldsEnd = 16 + *fieldsLength;
    while (reader.position < fieldsEnd) {
        if (!reader.align(8)) {
            return std::nullopt;
        }
        const auto code = reader.byte();
        const auto type = reader.signatureText();
        if (!code || !type || type->size() != 1) {
            return std::nullopt;
        }
        std::optional<std::string> text;
        std::optional<std::uint32_t> word;
        switch ((*type)[0]) {
        case 's':
        case 'o':
            text = reader.string();
            break;
        case 'g':
            text = reader.signatureText();
            break;
        case 'u':
            word = reader.u32();
            break;
        default:
            return std::nullopt;
        }
        if (!text && !word) {
            return std::nullopt;
        }
        if (*code == Field::replySerial && word) {
            message.replySerial = word;
        } else if (*code == Field::errorName && text) {
            message.errorName = *text;
        } else if (*code == Field::signature && text) {
            message.signature = *text;
        } else if (*code == Field::sender && text) {
            message.sender = *text;
        }
    }
    reader.position = fieldsEnd;
    if (!reader.align(8)) {
        return std::nullopt;
    }
    if (withBody) {
        if (data.size() - reader.position != *bodyLength) {
            return std::nullopt;
        }
        message.body = std::string(data.substr(reader.position));
    }
    return message;
}

// One connection to the bus, blocking, closed with the object.
class Connection
{
public:
    explicit Connection(Clock::time_point deadline)
        : m_deadline(deadline)
    {
    }
    ~Connection()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects to the bus at the address, taking it only when its daemon runs as this user: another user's socket
    // (reached through a name swapped in a folder that user can write) hears nothing of this process.
    bool connect(const std::string &socketAddress)
    {
        m_fd = platform::connectOwnBus(socketAddress);
        return m_fd >= 0;
    }

    // Connects to the instance's door `file` in the folder of this user's own, taking it only when the process
    // listening there runs as this very user. Never waits: a door whose queue is full is as good as none.
    bool connectDoor(int folder, const std::string &folderName, const std::string &file)
    {
        const platform::FolderSocket where = platform::socketIn(folder, folderName, file);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<const sockaddr *>(&where.socket), where.length) != 0) {
            return false;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        const int flags = ::fcntl(m_fd, F_GETFL);
        return ::getsockopt(m_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer
            && peer.uid == ::geteuid() && flags >= 0 && ::fcntl(m_fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    }

    // Reads until `deadline` from now on.
    void waitUntil(Clock::time_point deadline) { m_deadline = deadline; }

    bool send(std::string_view data)
    {
        while (!data.empty()) {
            const ssize_t sent = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) {
                continue;
            }
            if (sent <= 0) {
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // The server's answer to the login: true for "OK <guid>".
    bool loggedIn()
    {
        std::size_t end = 0;
        while ((end = m_buffer.find("\r\n")) == std::string::npos) {
            if (m_buffer.size() > 4096 || !fill()) {
                return false;
            }
        }
        const bool ok = m_buffer.starts_with("OK ");
        m_buffer.erase(0, end + 2);
        return ok;
    }

    /// True once a read waited until the deadline.
    bool timedOut = false;

    // The reply (return or error) to the call with `serial` from one of `senders`, passing over everything else:
    // the bus hands on a reply from any connection, asked or not. What is not that reply is held only up to a small
    // size, the reply itself up to a larger one (beyond it, its body is passed over and read as empty); none when the
    // bus closed, sent something malformed or the time ran out.
    std::optional<Message> replyTo(std::uint32_t serial, std::initializer_list<std::string_view> senders)
    {
        const auto isTheReply = [&](const Message &message) {
            return (message.type == methodReturn || message.type == errorReply) && message.replySerial == serial
                && std::find(senders.begin(), senders.end(), message.sender) != senders.end();
        };
        while (true) {
            if (!hold(16) || (m_buffer[0] != 'l' && m_buffer[0] != 'B')) {
                return std::nullopt;
            }
            Reader reader(m_buffer, m_buffer[0] == 'B');
            reader.position = 4;
            const std::size_t body = *reader.u32();
            reader.u32();
            const std::size_t fields = *reader.u32();
            const std::size_t head = (16 + fields + 7) / 8 * 8;
            const std::size_t total = head + body;
            if (fields > maxMessage || body > maxMessage || total > maxMessage) {
                return std::nullopt;
            }
            if (total <= mostOther) {
                if (!hold(total)) {
                    return std::nullopt;
                }
                auto message = parse(std::string_view(m_buffer).substr(0, total), true);
                m_buffer.erase(0, total);
                if (!message || isTheReply(*message)) {
                    return message;
                }
                continue;
            }
            // a large message: looked at by its header fields, and its body taken only when it is the reply
            if (head > mostOther) {
                if (!skip(total)) {
                    return std::nullopt;
                }
                continue;
            }
            if (!hold(head)) {
                return std::nullopt;
            }
            auto message = parse(std::string_view(m_buffer).substr(0, head), false);
            if (!message) {
                return std::nullopt;
            }
            if (!isTheReply(*message)) {
                if (!skip(total)) {
                    return std::nullopt;
                }
                continue;
            }
            if (total > mostAnswer) {
                message->signature.clear();
                return skip(total) ? message : std::nullopt;
            }
            if (!hold(total)) {
                return std::nullopt;
            }
            message = parse(std::string_view(m_buffer).substr(0, total), true);
            m_buffer.erase(0, total);
            return message;
        }
    }

private:
    // True once the first `size` bytes from the bus are held.
    bool hold(std::size_t size)
    {
        while (m_buffer.size() < size) {
            if (!fill()) {
                return false;
            }
        }
        return true;
    }

    // Reads past the next `size` bytes from the bus without holding them; false when the bus closed or the time ran
    // out first.
    bool skip(std::size_t size)
    {
        while (true) {
            const std::size_t gone = std::min(size, m_buffer.size());
            m_buffer.erase(0, gone);
            size -= gone;
            if (size == 0) {
                return true;
            }
            if (!fill()) {
                return false;
            }
        }
    }

    bool fill()
    {
        int ready = 0;
        do {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
            pollfd wait{m_fd, POLLIN, 0};
            ready = left > 0 ? ::poll(&wait, 1, static_cast<int>(left)) : 0;
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            timedOut = true;
        }
        if (ready <= 0) {
            return false;
        }
        char chunk[16384];
        ssize_t got = 0;
        do {
            got = ::recv(m_fd, chunk, sizeof chunk, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) {
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int m_fd = -1;
    std::string m_buffer;
    Clock::time_point m_deadline;
};

// The AUTH EXTERNAL line: this user's ID in decimal, each digit as two hex digits.
std::string login()
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string line("\0AUTH EXTERNAL ", 15);
    for (const char digit : std::to_string(::getuid())) {
        line.push_back(hex[static_cast<unsigned char>(digit) >> 4]);
        line.push_back(hex[static_cast<unsigned char>(digit) & 15]);
    }
    return line + "\r\nBEGIN\r\n";
}

// Why the call failed: the instance's own words (its error's name only when it says nothing more), but for the bus's
// own errors this program's words, never the bus's (which name the caller, the call and the bus's limits).
std::string failureOf(const Message &reply)
{
    const std::string &name = reply.errorName;
    if (reply.sender != busName) {
        // but for the words of the instance's bus library, for a call no method there took, which repeat the call
        if (name == "org.freedesktop.DBus.Error.UnknownMethod" || name == "org.freedesktop.DBus.Error.UnknownInterface"
            || name == "org.freedesktop.DBus.Error.InvalidArgs"
            || name == "org.freedesktop.DBus.Error.InvalidSignature") {
            return "it could not take the call";
        }
        const auto said = reply.firstString();
        return said && !said->empty() ? *said : name;
    }
    if (name == "org.freedesktop.DBus.Error.LimitsExceeded") {
        // a flood filled the bus's queue to the instance
        return "it is too busy to answer; try again shortly";
    }
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout"
        || name == "org.freedesktop.DBus.Error.TimedOut") {
        return "no answer in time";
    }
    return "the session bus did not pass the call on";
}

} // namespace

std::optional<std::string> socketAddress(const std::map<std::string, std::string> &environment)
{
    return platform::sessionBusSocket(environment);
}

std::string openMessage(const platform::InstanceAddress &address,
    std::string_view destination,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::steady_clock::time_point deadline,
    std::uint32_t serial)
{
    Writer body;
    body.array(4, [&] {
        for (const std::string &uri : uris) {
            body.string(uri);
        }
    });
    body.array(8, [&] {
        for (const auto &[key, value] : {std::pair{"activation-token", &activation.token},
                 std::pair{"desktop-startup-id", &activation.startupId}}) {
            if (!value->empty()) {
                body.align(8);
                body.string(key);
                body.signatureText("s");
                body.string(*value);
            }
        }
        body.align(8);
        body.string(platform::InstanceClient::deadlineKey);
        body.signatureText("t");
        body.u64(platform::InstanceClient::monotonicMicroseconds(deadline));
    });
    return marshal(Call{std::string(destination),
                       address.objectPath,
                       "org.freedesktop.Application",
                       "Open",
                       "asa{sv}",
                       body.data,
                       noAutoStart},
        serial);
}

Outcome open(const std::string &socket,
    const platform::InstanceAddress &address,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::milliseconds timeout)
{
    constexpr std::uint32_t hello = 1;
    std::uint32_t serial = hello;
    const auto deadline = Clock::now() + timeout;
    Connection bus(deadline);
    if (!bus.connect(socket)) {
        return Outcome{Outcome::Result::notRunning,
            errno == EACCES ? "the session bus is another user's" : "no session bus"};
    }
    // the question for the name's owner, sent as `asked`
    const auto ownerQuestion = [&address](std::uint32_t asked) {
        Writer name;
        name.string(address.busName);
        Call question = busCall("GetNameOwner");
        question.signature = "s";
        question.body = name.data;
        return marshal(question, asked);
    };
    // the bus's answer to it: the owner's unique name; empty when nobody owns it, none when the bus did not say
    const auto ownerAnswer = [&bus](std::uint32_t asked) -> std::optional<std::string> {
        const auto answer = bus.replyTo(asked, {busName});
        if (answer && answer->type == methodReturn) {
            return answer->firstString();
        }
        return answer && answer->errorName == "org.freedesktop.DBus.Error.NameHasNoOwner" ? std::optional(std::string())
                                                                                          : std::nullopt;
    };
    // the name's owner now
    const auto owner = [&]() -> std::optional<std::string> {
        const std::uint32_t asked = ++serial;
        return bus.send(ownerQuestion(asked)) ? ownerAnswer(asked) : std::nullopt;
    };
    // the login, Hello and who owns the name go out at once; the call then goes to that owner's own connection, and
    // only its answer (or the bus's) is taken: the bus hands on a reply from anyone
    const std::uint32_t firstAsked = ++serial;
    if (!bus.send(login() + marshal(busCall("Hello"), hello) + ownerQuestion(firstAsked)) || !bus.loggedIn()) {
        return Outcome{Outcome::Result::notRunning, "the session bus did not let this process in"};
    }
    std::optional<std::string> asked = ownerAnswer(firstAsked);
    if (asked && asked->empty()) {
        return Outcome{Outcome::Result::notRunning, {}};
    }
    if (!asked) {
        return bus.timedOut ? Outcome{Outcome::Result::failed, "no answer in time"}
                            : Outcome{Outcome::Result::notRunning, "the session bus did not say who owns the name"};
    }
    std::uint32_t call = ++serial;
    if (!bus.send(openMessage(address, *asked, uris, activation, deadline, call))) {
        return Outcome{Outcome::Result::notRunning, "the session bus closed the connection"};
    }
    platform::InstanceClient::BusyRetry busy(deadline);
    // the instance's words when it said it was busy: a call sent again that is not answered before this process
    // stops waiting ends with them, not as one the instance never answered
    std::optional<std::string> busyWords;
    for (;;) {
        const auto reply = bus.replyTo(call, {*asked, busName});
        if (reply && reply->type == methodReturn) {
            return Outcome{Outcome::Result::handed, {}};
        }
        // an instance with no room for the call now takes it once earlier calls are answered
        if (reply && reply->errorName == platform::InstanceClient::busyError) {
            busyWords = failureOf(*reply);
            if (busy.again()) {
                call = ++serial;
                if (!bus.send(openMessage(address, *asked, uris, activation, deadline, call))) {
                    return Outcome{Outcome::Result::notRunning, "the session bus closed the connection"};
                }
                continue;
            }
        }
        if (!reply) {
            // the instance that keeps the call unanswered has failed; a bus that closed the connection is left to
            // the application
            if (bus.timedOut) {
                return Outcome{Outcome::Result::failed, busyWords.value_or("no answer in time")};
            }
            return Outcome{Outcome::Result::notRunning, "the session bus closed the connection"};
        }
        const std::string why = failureOf(*reply);
        // an instance that was gone before the call reached it, or is leaving (its object gone, or gone without an
        // answer), took nothing: the links go to the next instance, or to one this process starts once the name is
        // free
        const bool gone = reply->errorName == "org.freedesktop.DBus.Error.ServiceUnknown"
            || reply->errorName == "org.freedesktop.DBus.Error.NameHasNoOwner";
        const bool leaving = gone || reply->errorName == "org.freedesktop.DBus.Error.UnknownObject"
            || reply->errorName == "org.freedesktop.DBus.Error.NoReply";
        std::optional<std::string> now = owner();
        if ((now && now->empty()) || (gone && !now)) {
            return Outcome{Outcome::Result::notRunning, {}};
        }
        if (!leaving || !now) {
            return Outcome{Outcome::Result::failed, why};
        }
        // only the owner that was asked is leaving: one that already took the name over is asked at once
        while (now == asked && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            now = owner();
        }
        if (!now || now == asked) {
            return Outcome{Outcome::Result::failed, why};
        }
        if (now->empty()) {
            return Outcome{Outcome::Result::notRunning, {}};
        }
        asked = now;
        call = ++serial;
        if (!bus.send(openMessage(address, *asked, uris, activation, deadline, call))) {
            return Outcome{Outcome::Result::failed, why};
        }
    }
}

std::optional<Outcome> openAtDoor(const std::map<std::string, std::string> &environment,
    const platform::InstanceAddress &address,
    const std::vector<std::string> &uris,
    const Activation &activation,
    std::chrono::milliseconds timeout)
{
    const auto busSocket = socketAddress(environment);
    std::string folderName;
    const int folder = busSocket ? platform::openOwnFolder(environment, folderName, false) : -1;
    if (folder < 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + timeout;
    Connection door(std::min(deadline, Clock::now() + doorPatience));
    const bool connected = door.connectDoor(folder, folderName, platform::doorName(address.busName, *busSocket));
    ::close(folder);
    std::uint32_t call = 1;
    // no Hello: nobody but the instance is there to greet
    if (!connected || !door.send(login() + openMessage(address, address.busName, uris, activation, deadline, call))
        || !door.loggedIn()) {
        return std::nullopt;
    }
    door.waitUntil(deadline);
    platform::InstanceClient::BusyRetry busy(deadline);
    std::optional<std::string> busyWords;
    for (;;) {
        // a peer's answers name no sender
        const auto reply = door.replyTo(call, {std::string_view()});
        if (reply && reply->type == methodReturn) {
            return Outcome{Outcome::Result::handed, {}};
        }
        if (!reply) {
            // closed before it answered: the instance is leaving, and the bus names the next
            return door.timedOut
                ? std::optional(Outcome{Outcome::Result::failed, busyWords.value_or("no answer in time")})
                : std::nullopt;
        }
        if (reply->errorName == platform::InstanceClient::busyError) {
            busyWords = failureOf(*reply);
            if (busy.again()) {
                if (!door.send(openMessage(address, address.busName, uris, activation, deadline, ++call))) {
                    return std::nullopt;
                }
                continue;
            }
        }
        return Outcome{Outcome::Result::failed, failureOf(*reply)};
    }
}

} // namespace brantle::forward::SessionBus
