// The error of a value-or-error result: the names of its kinds, and one made from an exception.
#include "GantrixKit/Expected.h"

#include <exception>

namespace gantrix
{

std::string_view toString(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::other:
        return "other";
    case ErrorKind::missing:
        return "missing";
    case ErrorKind::notHandedOff:
        return "notHandedOff";
    case ErrorKind::needsAccess:
        return "needsAccess";
    case ErrorKind::tooLong:
        return "tooLong";
    case ErrorKind::refused:
        return "refused";
    case ErrorKind::io:
        return "io";
    case ErrorKind::platform:
        return "platform";
    }
    return "other";
}

Error Error::fromCurrentException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return Error(e.what());
    } catch (...) {
        return Error("unknown error");
    }
}

} // namespace gantrix
