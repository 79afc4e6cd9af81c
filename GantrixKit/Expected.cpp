// The error of a value-or-error result, made from an exception.
#include "GantrixKit/Expected.h"

namespace gantrix
{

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
