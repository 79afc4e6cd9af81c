// reader-loop: a screen reader's event loop, for the live tests. It listens to the accessibility bus with the
// library's own cache kept, as a screen reader does: a name read once is kept, and changes only as the bus's
// name-change events say. Each event it hears is one line on its standard output: type, first detail, role, name and
// text, tab-separated. The event types to hear are its arguments; "ready" comes first, once it listens.
#include <cstdio>
#include <string>

#include <atspi/atspi.h>

namespace
{

/// The text as one field of a line: tabs and line breaks become spaces.
std::string field(const char *text)
{
    std::string out = text != nullptr ? text : "";
    for (char &c : out) {
        if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return out;
}

std::string taken(gchar *text)
{
    std::string out = field(text);
    g_free(text);
    return out;
}

void heard(AtspiEvent *event, void *)
{
    std::string role;
    std::string name;
    if (event->source != nullptr) {
        // read as a screen reader reads them: from the library's cache once it holds them
        role = taken(atspi_accessible_get_role_name(event->source, nullptr));
        name = taken(atspi_accessible_get_name(event->source, nullptr));
    }
    const char *text = G_VALUE_HOLDS_STRING(&event->any_data) ? g_value_get_string(&event->any_data) : nullptr;
    std::printf("%s\t%d\t%s\t%s\t%s\n",
        field(event->type).c_str(),
        event->detail1,
        role.c_str(),
        name.c_str(),
        field(text).c_str());
    std::fflush(stdout);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

} // namespace

int main(int argc, char **argv)
{
    if (atspi_init() > 1) {
        std::fprintf(stderr, "reader-loop: no accessibility bus\n");
        return 1;
    }
    AtspiEventListener *listener = atspi_event_listener_new(heard, nullptr, nullptr);
    for (int i = 1; i < argc; ++i) {
        if (!atspi_event_listener_register(listener, argv[i], nullptr)) {
            std::fprintf(stderr, "reader-loop: cannot listen to %s\n", argv[i]);
            return 1;
        }
    }
    // a call answered by the registry after it took the listeners: programs starting from now send to this one
    AtspiAccessible *desktop = atspi_get_desktop(0);
    atspi_accessible_get_child_count(desktop, nullptr);
    g_object_unref(desktop);
    std::printf("ready\n");
    std::fflush(stdout);
    // the library's own loop: names are cached while it runs, as in a screen reader
    atspi_event_main();
    return 0;
}
