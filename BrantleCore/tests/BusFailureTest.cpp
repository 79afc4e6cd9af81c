// Tests of BusFailure: a caller says the text tables' sentence for the bus's own errors, never the bus's words.
#include "BrantleCore/BusFailure.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "BrantleCore/WordsCommands.h"
#include "BrantleCore/tests/WordsFixture.h"

namespace
{

using BusFailureEnglish = EnglishWords;
using brantle::BusFailure::From;

} // namespace

TEST_F(BusFailureEnglish, SaysTheTablesSentenceForTheBussOwnErrorsAndKeepsTheInstances)
{
    namespace Words = brantle::Words;
    struct Case {
        const char *name;
        From from;
        std::optional<std::string> said;
    };
    const Case cases[] = {
        // a flood fills the bus's queue to the instance
        {"org.freedesktop.DBus.Error.LimitsExceeded", From::elsewhere, Words::cliTooBusy("Brantle")},
        // the instance refuses a call too large in its own words
        {"org.freedesktop.DBus.Error.LimitsExceeded", From::instance, std::nullopt},
        {"org.freedesktop.DBus.Error.NoReply", From::elsewhere, Words::cliNoAnswer("Brantle")},
        {"org.freedesktop.DBus.Error.Timeout", From::elsewhere, Words::cliNoAnswer("Brantle")},
        {"org.freedesktop.DBus.Error.TimedOut", From::elsewhere, Words::cliNoAnswer("Brantle")},
        {"org.freedesktop.DBus.Error.ServiceUnknown", From::elsewhere, Words::handOffNotRunning("Brantle")},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", From::elsewhere, Words::handOffNotRunning("Brantle")},
        {"org.freedesktop.DBus.Error.AccessDenied", From::elsewhere, Words::cliBusRefused("Brantle")},
        {"org.freedesktop.DBus.Error.Disconnected", From::elsewhere, Words::cliBusRefused("Brantle")},
        // the instance's own words under the library's names: an action that failed, a name too long
        {"org.freedesktop.DBus.Error.Failed", From::instance, std::nullopt},
        {"org.freedesktop.DBus.Error.NotSupported", From::instance, std::nullopt},
        {"org.freedesktop.DBus.Error.Failed", From::elsewhere, Words::cliCallFailed("Brantle")},
        // the library's words there, for a call no method took, repeat what was called
        {"org.freedesktop.DBus.Error.UnknownMethod", From::instance, Words::cliCallFailed("Brantle")},
        {"org.freedesktop.DBus.Error.InvalidArgs", From::instance, Words::cliCallFailed("Brantle")},
        // GIO's and QtDBus's own, such as an error GIO maps to no D-Bus name
        {"org.gtk.GDBus.UnmappedGError.Quark._g_2dio_2derror_2dquark.Code24",
            From::elsewhere,
            Words::cliCallFailed("Brantle")},
        {"org.qtproject.QtDBus.Error.InvalidSignature", From::elsewhere, Words::cliCallFailed("Brantle")},
        // the instance's own errors
        {"com.gantrix.Brantle.Error.Busy", From::instance, std::nullopt},
        {"com.gantrix.Brantle.Error.TooManyLinks", From::elsewhere, std::nullopt},
        {"org.freedesktop.DBus.ErrorLike", From::elsewhere, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.from == From::instance ? " from the instance" : ""));
        EXPECT_EQ(brantle::BusFailure::sentence(c.name, c.from, "Brantle"), c.said);
    }
    EXPECT_EQ(Words::cliTooBusy("Brantle"), "the running Brantle is too busy to answer; try again shortly");
}
