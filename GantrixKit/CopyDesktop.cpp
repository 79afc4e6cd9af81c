// The kit's texts of the desktop layer: why the desktop did not take a default application or the user's own entry.
// Only Linux asks for them, so each English text is already its Linux wording.
#include "GantrixKit/Copy.h"

namespace gantrix::Copy::Desktop
{

std::string stillOpens(std::string_view scheme, std::string_view app, std::optional<std::string_view> overridingList)
{
    if (overridingList) {
        return format("desktop.stillOpensOverridden",
            "the desktop still opens %@ links with %@: %@ overrides the choice",
            {scheme, app, *overridingList});
    }
    return format("desktop.stillOpens", "the desktop still opens %@ links with %@", {scheme, app});
}

std::string noApplication()
{
    return text("desktop.noApplication", "no application");
}

std::string notAScheme(std::string_view scheme)
{
    return format("desktop.notAScheme", "not a URL scheme: %@", {scheme});
}

std::string noApplicationAt(std::string_view desktopFile)
{
    return format("desktop.noApplicationAt", "no application at %@", {desktopFile});
}

std::string cannotRead(std::string_view file, std::string_view why)
{
    return format("desktop.cannotRead", "cannot read %@: %@", {file, why});
}

std::string cannotWrite(std::string_view file, std::string_view why)
{
    return format("desktop.cannotWrite", "cannot write %@: %@", {file, why});
}

std::string unknownError()
{
    return text("desktop.unknownError", "unknown error");
}

std::string notADesktopId(std::string_view desktopId)
{
    return format("desktop.notADesktopId", "not a desktop-file ID: %@", {desktopId});
}

std::string cannotRefreshDatabase(std::string_view folder, std::string_view why)
{
    return format("desktop.cannotRefresh", "cannot refresh the desktop database of %@: %@", {folder, why});
}

std::string programFailed()
{
    return text("desktop.programFailed", "it failed");
}

} // namespace gantrix::Copy::Desktop
