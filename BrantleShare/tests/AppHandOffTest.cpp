// Tests of AppHandOff: a start the library could not make is said in the program's own words.
#include "BrantleShare/AppHandOff.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "BrantleCore/WordsCommands.h"

using namespace brantle;

TEST(AppHandOff, SaysWhyAStartFailedInItsOwnWords)
{
    const std::string noRoom = Words::handOffNoRoomToStart();
    const std::string notStarted = Words::handOffNotStarted();
    struct Case {
        const char *name;
        GQuark domain;
        int code;
        std::string said;
    };
    const Case cases[] = {
        // a process limit reached: the library says "Failed to fork (Resource temporarily unavailable)"
        {"no process to be had", G_SPAWN_ERROR, G_SPAWN_ERROR_FORK, noRoom},
        {"no memory for a process", G_SPAWN_ERROR, G_SPAWN_ERROR_NOMEM, noRoom},
        {"a program that is not there", G_SPAWN_ERROR, G_SPAWN_ERROR_NOENT, notStarted},
        {"a program that may not be run", G_SPAWN_ERROR, G_SPAWN_ERROR_ACCES, notStarted},
        {"another failure of the library", G_IO_ERROR, G_IO_ERROR_FAILED, notStarted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppHandOff::notStarted(c.domain, c.code), c.said);
    }
}
