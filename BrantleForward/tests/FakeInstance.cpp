// A stand-in for the running instance in the forwarder's tests: owns a bus name, serves org.freedesktop.Application
// and writes down each call, its links and its platform data, before it answers. Usage:
//   brantle_fake_instance BUS_NAME MODE RECORD_FILE
// where MODE is one of these: "answer" replies, "next" waits in line for the name (taking it once its owner leaves) and
// then replies, "refuse" replies with an error whose words hold a terminal's title sequence and a right-to-left
// override, "vanish" leaves the bus without replying, "leave" answers as an
// instance whose object is already gone and then leaves the bus, "forge" has another connection answer the call
// with an error first and then replies, "busy" answers the first three calls as an instance without room for them
// and replies to the next, "full" answers every call so, "stall" answers the first so and never the next, "junk" sends
// the caller 8 MiB signals and an 8 MiB reply to another call first and then replies, "silent" never answers, "library"
// answers as the bus library of an instance that has no such method. Prints "ready" once it owns the name, or waits in
// line for it.
#include <cstdio>
#include <string>
#include <string_view>

#include <gio/gio.h>
#include <unistd.h>

namespace
{

constexpr const char *interfaceXml = R"(<node>
  <interface name="org.freedesktop.Application">
    <method name="Activate"><arg type="a{sv}" name="platform_data" direction="in"/></method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{sv}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>)";

struct Fake {
    std::string mode;
    std::string record;
    int calls = 0;
};

// Sends the caller of `invocation` what it did not ask for: a signal to it alone and a reply to a call it never made,
// each of 8 MiB.
void sendJunk(GDBusMethodInvocation *invocation)
{
    GDBusConnection *bus = g_dbus_method_invocation_get_connection(invocation);
    const gchar *caller = g_dbus_method_invocation_get_sender(invocation);
    const std::string text(8 << 20, 'j');
    g_dbus_connection_emit_signal(bus,
        caller,
        "/junk",
        "org.example.Junk",
        "Junk",
        g_variant_new("(s)", text.c_str()),
        nullptr);
    GDBusMessage *other = g_dbus_message_new_method_reply(g_dbus_method_invocation_get_message(invocation));
    g_dbus_message_set_reply_serial(other, g_dbus_message_get_reply_serial(other) + 1000);
    g_dbus_message_set_body(other, g_variant_new("(s)", text.c_str()));
    g_dbus_connection_send_message(bus, other, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
    g_object_unref(other);
}

void writeDown(const Fake &fake, const gchar *method, GVariant *parameters)
{
    FILE *out = std::fopen(fake.record.c_str(), "a");
    if (out == nullptr) {
        return;
    }
    std::fprintf(out, "call %s\n", method);
    GVariant *data = nullptr;
    if (std::string_view(method) == "Open") {
        GVariantIter *uris = nullptr;
        g_variant_get(parameters, "(as@a{sv})", &uris, &data);
        const gchar *uri = nullptr;
        while (g_variant_iter_next(uris, "&s", &uri)) {
            std::fprintf(out, "uri %s\n", uri);
        }
        g_variant_iter_free(uris);
    } else {
        g_variant_get(parameters, "(@a{sv})", &data);
    }
    GVariantIter entries;
    g_variant_iter_init(&entries, data);
    const gchar *key = nullptr;
    GVariant *value = nullptr;
    while (g_variant_iter_next(&entries, "{&sv}", &key, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
            std::fprintf(out, "data %s=%s\n", key, g_variant_get_string(value, nullptr));
        } else if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT64)) {
            // beside the record, which tells only what stays the same from call to call
            if (FILE *numbers = std::fopen((fake.record + ".numbers").c_str(), "a")) {
                std::fprintf(numbers, "%s=%llu\n", key, static_cast<unsigned long long>(g_variant_get_uint64(value)));
                std::fclose(numbers);
            }
        }
        g_variant_unref(value);
    }
    g_variant_unref(data);
    std::fclose(out);
}

void methodCall(GDBusConnection *,
    const gchar *,
    const gchar *,
    const gchar *,
    const gchar *method,
    GVariant *parameters,
    GDBusMethodInvocation *invocation,
    gpointer user)
{
    Fake &fake = *static_cast<Fake *>(user);
    writeDown(fake, method, parameters);
    if ((fake.mode == "busy" && ++fake.calls <= 3) || fake.mode == "full") {
        g_dbus_method_invocation_return_dbus_error(invocation,
            "com.gantrix.Brantle.Error.Busy",
            "Busy: earlier calls wait for their answers; try again shortly.");
        return;
    }
    if (fake.mode == "junk") {
        sendJunk(invocation);
    }
    if (fake.mode == "stall" && ++fake.calls == 1) {
        g_dbus_method_invocation_return_dbus_error(invocation,
            "com.gantrix.Brantle.Error.Busy",
            "Busy: earlier calls wait for their answers; try again shortly.");
        return;
    }
    if (fake.mode == "silent" || fake.mode == "stall") {
        // kept unanswered for good
        return;
    }
    if (fake.mode == "library") {
        g_dbus_method_invocation_return_dbus_error(invocation,
            "org.freedesktop.DBus.Error.UnknownMethod",
            "No such method 'Open' in interface 'org.freedesktop.Application' at object path '/x' (signature "
            "'asa{sv}')");
        return;
    }
    if (fake.mode == "vanish") {
        _exit(0);
    }
    if (fake.mode == "leave") {
        GDBusConnection *bus = g_dbus_method_invocation_get_connection(invocation);
        g_dbus_method_invocation_return_dbus_error(invocation,
            "org.freedesktop.DBus.Error.UnknownObject",
            "No such object path");
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        _exit(0);
    }
    if (fake.mode == "forge") {
        GDBusConnection *other = g_dbus_connection_new_for_address_sync(g_getenv("DBUS_SESSION_BUS_ADDRESS"),
            static_cast<GDBusConnectionFlags>(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr,
            nullptr,
            nullptr);
        if (other != nullptr) {
            GDBusMessage *forged = g_dbus_message_new_method_error(g_dbus_method_invocation_get_message(invocation),
                "org.freedesktop.DBus.Error.Failed",
                "forged");
            g_dbus_connection_send_message(other, forged, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
            // the bus takes a connection's messages in order: once this is answered, the forged error went first
            GVariant *id = g_dbus_connection_call_sync(other,
                "org.freedesktop.DBus",
                "/org/freedesktop/DBus",
                "org.freedesktop.DBus",
                "GetId",
                nullptr,
                nullptr,
                G_DBUS_CALL_FLAGS_NONE,
                -1,
                nullptr,
                nullptr);
            if (id != nullptr) {
                g_variant_unref(id);
            }
            g_object_unref(forged);
            g_object_unref(other);
        }
    }
    if (fake.mode == "refuse") {
        g_dbus_method_invocation_return_dbus_error(invocation,
            "org.freedesktop.DBus.Error.Failed",
            "refused\x1b]0;owned\x07\xe2\x80\xae");
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::string pathFor(std::string_view name)
{
    std::string path = "/";
    for (const char c : name) {
        path.push_back(c == '.' ? '/' : c == '-' ? '_' : c);
    }
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr,
            "usage: %s BUS_NAME answer|next|refuse|vanish|leave|forge|busy|full|stall|junk|silent|library "
            "RECORD_FILE\n",
            argv[0]);
        return 2;
    }
    Fake fake{argv[2], argv[3], 0};
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    GDBusNodeInfo *node = bus != nullptr ? g_dbus_node_info_new_for_xml(interfaceXml, &error) : nullptr;
    if (node == nullptr) {
        std::fprintf(stderr, "fake instance: %s\n", error != nullptr ? error->message : "no bus");
        return 1;
    }
    const GDBusInterfaceVTable table{methodCall, nullptr, nullptr, {}};
    if (g_dbus_connection_register_object(bus,
            pathFor(argv[1]).c_str(),
            node->interfaces[0],
            &table,
            &fake,
            nullptr,
            &error)
        == 0) {
        std::fprintf(stderr, "fake instance: %s\n", error->message);
        return 1;
    }
    // 4: not in line for the name, unless it is the next owner
    const guint32 flags = fake.mode == "next" ? 0U : 4U;
    GVariant *reply = g_dbus_connection_call_sync(bus,
        "org.freedesktop.DBus",
        "/org/freedesktop/DBus",
        "org.freedesktop.DBus",
        "RequestName",
        g_variant_new("(su)", argv[1], flags),
        G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE,
        -1,
        nullptr,
        &error);
    guint32 answer = 0;
    if (reply != nullptr) {
        g_variant_get(reply, "(u)", &answer);
        g_variant_unref(reply);
    }
    // 1: the primary owner; 2: in line
    if (answer != 1 && (answer != 2 || flags != 0U)) {
        std::fprintf(stderr, "fake instance: the name %s is taken\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
