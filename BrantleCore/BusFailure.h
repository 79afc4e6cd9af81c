// BusFailure: what a caller of the running instance says when the bus or its library answers a call with an error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brantle::BusFailure
{

/// Who answered the call with the error.
enum class From {
    /// the instance's own connection
    instance,
    /// the bus daemon, or the caller's own bus library (a time-out)
    elsewhere
};

/// The sentence of the text tables a caller says for the D-Bus error `name`, in place of the words of the bus or a
/// bus library: the instance is too busy to answer (the bus's queue to it is full), did not answer in time, is not
/// running, the bus did not pass the call on, or (any other error of theirs) could not take the call. None for an
/// error in the instance's own words, which the caller shows as they are: any of another name than the bus
/// libraries' own, and any `from` the instance but those its bus library gives a call no method took. The sentences
/// name the instance `app`.
std::optional<std::string> sentence(std::string_view name, From from, std::string_view app);
/// The same failure as the reason that follows a sentence naming the instance ("… did not take the links: " or "the
/// link didn't reach …: "): it calls the instance "it", never by its name again. None where `sentence` gives none.
std::optional<std::string> reason(std::string_view name, From from);

} // namespace brantle::BusFailure
