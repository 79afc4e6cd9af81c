// PeerStream: what the bus gate makes of the bytes a peer of its door writes, without any I/O of its own.
#include "Platform/BusGatePeer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <gio/gio.h>

#include "Platform/BusGateStreams.h"

namespace platform
{

namespace
{

// a login line is a few dozen bytes, and a login a few lines
constexpr std::size_t longestLine = 1024;
constexpr int mostLines = 16;
// libdbus ends its whole connection on a message that nests containers deeper than this
constexpr int deepest = 32;

// The text the hex digits `hex` stand for; none when they are no such text.
std::optional<std::string> fromHex(std::string_view hex)
{
    const auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (digit(hex[i]) < 0 || digit(hex[i + 1]) < 0) {
            return std::nullopt;
        }
        text.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    }
    return text;
}

// True when `value` nests no containers deeper than libdbus takes.
bool shallow(GVariant *value, int depth)
{
    if (!g_variant_is_container(value)) {
        return true;
    }
    if (depth >= deepest) {
        return false;
    }
    const GVariantType *type = g_variant_get_type(value);
    if (g_variant_type_is_array(type) && g_variant_type_is_basic(g_variant_type_element(type))) {
        return true;
    }
    const gsize children = g_variant_n_children(value);
    for (gsize i = 0; i < children; ++i) {
        GVariant *child = g_variant_get_child_value(value, i);
        const bool fine = shallow(child, depth + 1);
        g_variant_unref(child);
        if (!fine) {
            return false;
        }
    }
    return true;
}

// The call `bytes` as the client is to read it: checked whole, from `sender`, its answer wanted (the gate keeps the
// caller's own wish); none when it is no call the client's bus library would take.
std::optional<std::string> soundCall(std::string &bytes, const std::string &sender)
{
    GDBusMessage *message = g_dbus_message_new_from_blob(reinterpret_cast<guchar *>(bytes.data()),
        bytes.size(),
        G_DBUS_CAPABILITY_FLAGS_NONE,
        nullptr);
    if (message == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> sound;
    GVariant *body = g_dbus_message_get_body(message);
    if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL
        && g_dbus_message_get_num_unix_fds(message) == 0 && (body == nullptr || shallow(body, 0))) {
        g_dbus_message_set_sender(message, sender.c_str());
        g_dbus_message_set_flags(message,
            static_cast<GDBusMessageFlags>(
                g_dbus_message_get_flags(message) & ~G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED));
        gsize size = 0;
        guchar *blob = g_dbus_message_to_blob(message, &size, G_DBUS_CAPABILITY_FLAGS_NONE, nullptr);
        if (blob != nullptr) {
            sound = std::string(reinterpret_cast<const char *>(blob), size);
            g_free(blob);
        }
    }
    g_object_unref(message);
    return sound;
}

} // namespace

PeerStream::PeerStream(std::string name, unsigned uid, std::string guid)
    : m_name(std::move(name))
    , m_uid(uid)
    , m_guid(std::move(guid))
{
}

bool PeerStream::take(std::string_view bytes, GateStreams &streams)
{
    std::string *answer = streams.toPeer(m_name);
    if (answer == nullptr) {
        return false;
    }
    while (!bytes.empty()) {
        switch (m_phase) {
        case Phase::lines: {
            if (m_first) {
                // the login starts with one NUL byte, where a bus would take credentials
                if (bytes.front() != '\0') {
                    return false;
                }
                m_first = false;
                bytes.remove_prefix(1);
                break;
            }
            const std::size_t end = bytes.find('\n');
            const std::size_t taken = end == std::string_view::npos ? bytes.size() : end + 1;
            m_pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (m_pending.size() > longestLine) {
                return false;
            }
            if (end != std::string_view::npos) {
                const std::string line = std::exchange(m_pending, {});
                if (!takeLine(line, *answer)) {
                    return false;
                }
            }
            break;
        }
        case Phase::fixed: {
            const std::size_t taken = std::min(BusFrame::fixedSize - m_pending.size(), bytes.size());
            m_pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (!advance(streams)) {
                return false;
            }
            break;
        }
        case Phase::fields:
        case Phase::hold: {
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, bytes.size()));
            m_pending.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            m_left -= taken;
            if (!advance(streams)) {
                return false;
            }
            break;
        }
        case Phase::drop: {
            const auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, bytes.size()));
            bytes.remove_prefix(taken);
            m_left -= taken;
            if (m_left == 0) {
                m_phase = Phase::fixed;
            }
            break;
        }
        }
    }
    return true;
}

bool PeerStream::advance(GateStreams &streams)
{
    if (m_phase == Phase::fixed) {
        if (m_pending.size() < BusFrame::fixedSize) {
            return true;
        }
        const std::optional<BusFrame::Header> header = BusFrame::parse(m_pending);
        if (!header || header->fieldsLength > mostFields) {
            return false;
        }
        m_header = *header;
        // the header fields and their padding first; the body once the call is let in
        const std::uint64_t head = m_header.size() - m_header.bodyLength - BusFrame::fixedSize;
        m_left = head;
        m_phase = Phase::fields;
    }
    if (m_phase == Phase::fields) {
        if (m_left > 0) {
            return true;
        }
        m_left = m_header.bodyLength;
        const BusFrame::Fields fields = BusFrame::fieldsOf(m_header,
            std::string_view(m_pending).substr(BusFrame::fixedSize, m_header.fieldsLength));
        // anything but a call is nothing the client is to hear from a peer
        if (m_header.type == BusFrame::methodCall && streams.admitPeerCall(m_name, m_header, fields)) {
            m_pending.reserve(m_header.size());
            m_phase = Phase::hold;
        } else {
            m_pending.clear();
            m_phase = Phase::drop;
            if (m_left == 0) {
                m_phase = Phase::fixed;
            }
            return true;
        }
    }
    if (m_phase == Phase::hold && m_left == 0) {
        return handOn(streams);
    }
    return true;
}

bool PeerStream::handOn(GateStreams &streams)
{
    std::optional<std::string> call = soundCall(m_pending, m_name);
    const bool sound = call.has_value();
    streams.takePeerCall(m_name, m_header.serial, std::move(call));
    // a large call leaves no block of its size behind with a connection that may stay for long
    std::string().swap(m_pending);
    m_phase = Phase::fixed;
    return sound;
}

void PeerStream::end(GateStreams &streams)
{
    if (m_phase == Phase::hold) {
        streams.takePeerCall(m_name, m_header.serial, std::nullopt);
    }
    m_phase = Phase::drop;
}

bool PeerStream::takeLine(std::string_view line, std::string &answer)
{
    if (!line.ends_with("\r\n") || ++m_lines > mostLines) {
        return false;
    }
    line.remove_suffix(2);
    const auto word = [&line](std::string_view command) {
        return line == command
            || (line.starts_with(command) && line.size() > command.size() && line[command.size()] == ' ');
    };
    const auto argument = [&line](std::string_view command) {
        return line.size() > command.size() ? line.substr(command.size() + 1) : std::string_view();
    };
    const auto loggedIn = [this, &answer] {
        m_loggedIn = true;
        m_waitingData = false;
        answer += "OK " + m_guid + "\r\n";
    };
    const std::string self = std::to_string(m_uid);
    if (m_loggedIn) {
        if (line == "BEGIN") {
            m_phase = Phase::fixed;
        } else if (word("CANCEL") || word("ERROR")) {
            m_loggedIn = false;
            answer += "REJECTED EXTERNAL\r\n";
        } else {
            // NEGOTIATE_UNIX_FD among them: no descriptor passes the gate
            answer += "ERROR\r\n";
        }
        return true;
    }
    if (line == "BEGIN") {
        return false;
    }
    if (line == "AUTH EXTERNAL") {
        // the identity comes next, or none: then the kernel's word on the connection is the identity
        m_waitingData = true;
        answer += "DATA\r\n";
    } else if (word("AUTH EXTERNAL") || (m_waitingData && word("DATA"))) {
        const std::string_view hex = argument(word("DATA") ? "DATA" : "AUTH EXTERNAL");
        if (hex.empty() || fromHex(hex) == self) {
            loggedIn();
        } else {
            m_waitingData = false;
            answer += "REJECTED EXTERNAL\r\n";
        }
    } else if (word("AUTH") || word("CANCEL") || word("ERROR")) {
        m_waitingData = false;
        answer += "REJECTED EXTERNAL\r\n";
    } else {
        answer += "ERROR\r\n";
    }
    return true;
}

} // namespace platform
