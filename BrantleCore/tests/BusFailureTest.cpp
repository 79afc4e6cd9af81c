// Tests of BusFailure: a caller says the text tables' sentence for the bus's own errors, never the bus's words.
#include "BrantleCore/BusFailure.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "BrantleCore/WordsActions.h"
#include "BrantleCore/WordsCommands.h"
#include "BrantleCore/tests/WordsFixture.h"

namespace
{

using BusFailureEnglish = EnglishWords;
using brantle::BusFailure::From;

// How often `part` stands in `text`.
std::size_t countOf(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

} // namespace

TEST_F(BusFailureEnglish, SaysTheTablesSentenceForTheBussOwnErrorsAndKeepsTheInstances)
{
    namespace Words = brantle::Words;
    struct Case {
        const char *name;
        From from;
        std::optional<std::string> said;
        // after a sentence that names the instance
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        // a flood fills the bus's queue to the instance
        {"org.freedesktop.DBus.Error.LimitsExceeded",
            From::elsewhere,
            Words::cliTooBusy("Brantle"),
            "it is too busy to answer; try again shortly"},
        // the instance refuses a call too large in its own words
        {"org.freedesktop.DBus.Error.LimitsExceeded", From::instance, std::nullopt, std::nullopt},
        {"org.freedesktop.DBus.Error.NoReply", From::elsewhere, Words::cliNoAnswer("Brantle"), "no answer in time"},
        {"org.freedesktop.DBus.Error.Timeout", From::elsewhere, Words::cliNoAnswer("Brantle"), "no answer in time"},
        {"org.freedesktop.DBus.Error.TimedOut", From::elsewhere, Words::cliNoAnswer("Brantle"), "no answer in time"},
        {"org.freedesktop.DBus.Error.ServiceUnknown", From::elsewhere, "Brantle isn't running", "it isn't running"},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", From::elsewhere, "Brantle isn't running", "it isn't running"},
        {"org.freedesktop.DBus.Error.AccessDenied",
            From::elsewhere,
            Words::cliBusRefused("Brantle"),
            "the session bus did not pass the call on"},
        {"org.freedesktop.DBus.Error.Disconnected",
            From::elsewhere,
            Words::cliBusRefused("Brantle"),
            "the session bus did not pass the call on"},
        // the instance's own words under the library's names: an action that failed, a name too long
        {"org.freedesktop.DBus.Error.Failed", From::instance, std::nullopt, std::nullopt},
        {"org.freedesktop.DBus.Error.NotSupported", From::instance, std::nullopt, std::nullopt},
        {"org.freedesktop.DBus.Error.Failed",
            From::elsewhere,
            Words::cliCallFailed("Brantle"),
            "it could not take the call"},
        // the library's words there, for a call no method took, repeat what was called
        {"org.freedesktop.DBus.Error.UnknownMethod",
            From::instance,
            Words::cliCallFailed("Brantle"),
            "it could not take the call"},
        {"org.freedesktop.DBus.Error.InvalidArgs",
            From::instance,
            Words::cliCallFailed("Brantle"),
            "it could not take the call"},
        // GIO's and QtDBus's own, such as an error GIO maps to no D-Bus name
        {"org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code24",
            From::elsewhere,
            Words::cliCallFailed("Brantle"),
            "it could not take the call"},
        {"org.qtproject.QtDBus.Error.InvalidSignature",
            From::elsewhere,
            Words::cliCallFailed("Brantle"),
            "it could not take the call"},
        // the instance's own errors
        {"com.gantrix.Brantle.Error.Busy", From::instance, std::nullopt, std::nullopt},
        {"com.gantrix.Brantle.Error.TooManyLinks", From::elsewhere, std::nullopt, std::nullopt},
        {"org.freedesktop.DBus.ErrorLike", From::elsewhere, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.from == From::instance ? " from the instance" : ""));
        EXPECT_EQ(brantle::BusFailure::sentence(c.name, c.from, "Brantle"), c.said);
        EXPECT_EQ(brantle::BusFailure::reason(c.name, c.from), c.reason);
    }
    EXPECT_EQ(Words::cliTooBusy("Brantle"), "the running Brantle is too busy to answer; try again shortly");
}

// Every reason a caller gives after the sentence that names the instance goes on that sentence: the instance is named
// once.
TEST_F(BusFailureEnglish, ReasonsNeverNameTheInstanceAgain)
{
    namespace Words = brantle::Words;
    std::vector<std::string> reasons{Words::handOffNoBusName(),
        Words::handOffNotInstalled("b.desktop"),
        Words::handOffNoSessionBus(),
        Words::handOffNotStarted(),
        Words::handOffNoAnswer(),
        Words::handOffNotRunning(),
        Words::busAnotherUsers(),
        Words::cliNoAnswerReason()};
    for (const char *name : {"org.freedesktop.DBus.Error.LimitsExceeded",
             "org.freedesktop.DBus.Error.NoReply",
             "org.freedesktop.DBus.Error.ServiceUnknown",
             "org.freedesktop.DBus.Error.AccessDenied",
             "org.freedesktop.DBus.Error.Failed"}) {
        reasons.push_back(brantle::BusFailure::reason(name, From::elsewhere).value_or(""));
    }
    for (const std::string &reason : reasons) {
        SCOPED_TRACE(reason);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(countOf(Words::cliLinksNotTaken("Brantle", reason), "Brantle"), 1U);
        EXPECT_EQ(countOf(Words::linkNotReached("Brantle", reason), "Brantle"), 1U);
    }
}
