// The kit's texts that guide the user through turning on a permission in the system settings.
#include "GantrixKit/Copy.h"
#include "GantrixKit/OwnerConfig.h"
#include "GantrixKit/Permission.h"

namespace gantrix::Copy::Permission
{

std::string goTo(const gantrix::Permission &permission)
{
    // The pane text is itself looked up, so this sentence is filled with the translated pane path.
    return format("permission.goTo", "Go to %@.", {pane(permission)});
}

std::string pane(const gantrix::Permission &permission)
{
    // The key is built from the identifier. For example, "fullDiskAccess" gives
    // "permission.pane.fullDiskAccess", with the joined path as the default.
    return text("permission.pane." + permission.id, permission.path());
}

std::string turnOn(const Product &product)
{
    return format("permission.turnOn", "Turn on %@ in the list.", {product.name});
}

std::string notListed(const Product &product)
{
    return format("permission.notListed",
        "Not in the list? Click + under it and choose %@ from Applications.",
        {product.name});
}

std::string stuck(const Product &product)
{
    // Placeholders are filled in order, one argument per "%@", so the product name is passed
    // twice.
    return format("permission.stuck",
        "Switched on, but %@ doesn't see it? Click %@ in the list, click \u2212 under it, then press Open System "
        "Settings again.",
        {product.name, product.name});
}

std::string stuckAddAgain(const Product &product)
{
    // Three "%@" placeholders, so three copies of the name.
    return format("permission.stuckAddAgain",
        "Switched on, but %@ doesn't see it? Click %@ in the list, click \u2212 under it, then click + and choose %@ "
        "again.",
        {product.name, product.name, product.name});
}

std::string openSettings()
{
    return text("permission.open", "Open System Settings");
}

std::string againTitle(const gantrix::Permission &permission)
{
    return format("permission.againTitle", "Allow %@ again", {shortName(permission)});
}

std::string againDetail(const gantrix::Permission &permission, const Product &product)
{
    return format("permission.againDetail",
        "%@ had %@ before, and it's off now. macOS can turn it off after an update or a change in System Settings.",
        {product.name, shortName(permission)});
}

std::string quitAndReopen()
{
    return text("permission.quitReopen", "Quit and Reopen");
}

std::string waiting()
{
    return text("permission.waiting", "Waiting for the switch");
}

std::string granted()
{
    return text("permission.granted", "Turned on");
}

std::string name(const gantrix::Permission &permission)
{
    // This is never looked up. An empty pane path falls back to the raw identifier.
    return permission.pane.empty() ? permission.id : permission.pane.back();
}

std::string shortName(const gantrix::Permission &permission)
{
    // Two identifiers are compared with literals, while accessibility uses
    // `Permission::accessibility().id`. Any other permission gets the untranslated `name`.
    if (permission.id == "screenRecording") {
        return text("permission.short.screenRecording", "Screen Recording");
    }
    if (permission.id == gantrix::Permission::accessibility().id) {
        return text("permission.short.accessibility", "Accessibility");
    }
    if (permission.id == "fullDiskAccess") {
        return text("permission.short.fullDiskAccess", "Full Disk Access");
    }
    return name(permission);
}

} // namespace gantrix::Copy::Permission
