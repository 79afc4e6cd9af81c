// The kit's texts for controls: shortcut fields, ticks, busy states, flows, tools, menu bar, find.
#include "GantrixKit/Copy.h"
#include "GantrixKit/Formatting.h"

namespace gantrix::Copy
{

namespace Shortcuts
{

std::string recording()
{
    return text("shortcut.recording", "Type the keys");
}

std::string notSet()
{
    return text("shortcut.notSet", "Not set");
}

std::string needsModifier()
{
    return text("shortcut.needsModifier", "Add Control, Option or Command");
}

std::string clear()
{
    return text("shortcut.clear", "Clear shortcut");
}

std::string help()
{
    return text("shortcut.help", "Click, then press the keys. Escape cancels, Delete clears.");
}

std::string sameAs(const std::vector<std::string> &actionNames)
{
    // The names are joined into one list text before the lookup, so the translation sees a single
    // placeholder however many names there are.
    return format("shortcut.sameAs", "Also set for %@.", {Formatting::list(actionNames)});
}

std::string system()
{
    return text("shortcut.system", "macOS uses these keys too.");
}

} // namespace Shortcuts

namespace Ticks
{

std::string state(TickState tickState)
{
    // Each of the three states has its own key, so a language can word them independently.
    switch (tickState) {
    case TickState::on:
        return text("tick.on", "Ticked");
    case TickState::off:
        return text("tick.off", "Not ticked");
    case TickState::mixed:
        return text("tick.mixed", "Some ticked");
    }
    // Reached only for a value outside the three named states; it falls back to the "Not ticked"
    // text.
    return text("tick.off", "Not ticked");
}

// The result is built from two lookups, so a translation can reword the count and, separately, the
// way the size is attached. For example, 3, 10 and "2 MB" give "3 of 10 ticked", then "3 of 10
// ticked, 2 MB".
std::string count(std::int64_t ticked, std::int64_t of, const std::optional<std::string> &size)
{
    std::string counted = format("tick.count", "%lld of %lld ticked", {ticked, of});
    // Only an absent size skips the second lookup. A present but empty size still goes through
    // "%@, %@" and keeps the comma.
    if (!size) {
        return counted;
    }
    return format("tick.countSize", "%@, %@", {counted, *size});
}

std::string selected(std::int64_t count)
{
    return format("tick.selected", "%lld selected", {count});
}

std::string tickAllShown()
{
    return text("tick.allShown", "Tick All Shown");
}

std::string untickAll()
{
    // The keys do not follow the function names ("tick.none" here, "tick.noneShown" below), and
    // translations are found by key. Renaming a function must leave its key unchanged.
    return text("tick.none", "Untick All");
}

std::string untickAllShown()
{
    return text("tick.noneShown", "Untick All Shown");
}

} // namespace Ticks

namespace Doing
{

std::string cancel()
{
    return text("doing.cancel", "Cancel");
}

std::string undo()
{
    return text("doing.undo", "Undo");
}

std::string stop()
{
    return text("doing.stop", "Stop");
}

std::string showFolder(std::string_view itemName)
{
    return format("doing.showFolder", "Show %@ in Finder", {itemName});
}

} // namespace Doing

namespace Flow
{

std::string busy(std::int64_t wholePercent)
{
    // The number goes through the percent formatter first and is filled in as text through "%@",
    // not "%lld". The percent sign and its spacing therefore come from the formatter, not from the
    // translation.
    return format("flow.busy", "%@ done", {Formatting::percent(wholePercent)});
}

std::string working()
{
    return text("flow.working", "In progress");
}

std::string skipped(std::int64_t count)
{
    return format("flow.skipped", "Skipped: %lld", {count});
}

std::string copy()
{
    return text("flow.copy", "Copy");
}

std::string putBack()
{
    return text("flow.putBack", "Put Back");
}

std::string changedMind()
{
    return text("flow.changedMind", "Changed your mind?");
}

} // namespace Flow

namespace Tools
{

std::string more()
{
    return text("tools.more", "More");
}

std::string holds(const std::vector<std::string> &names)
{
    // There is no lookup here. The separators and the final conjunction come only from the list
    // formatter.
    return Formatting::list(names);
}

} // namespace Tools

namespace MenuBar
{

std::string marked(std::string_view appName, bool paused)
{
    // Each case has its own key, so a translation can place the name differently in each.
    if (paused) {
        return format("menubar.paused", "%@, paused", {appName});
    }
    return format("menubar.attention", "%@, needs attention", {appName});
}

std::string showIcon()
{
    return text("menubar.showIcon", "Show in the menu bar");
}

std::string showIconDetail(std::string_view appName)
{
    return format("menubar.showIconDetail",
        "Open %@ again from Applications to get back here while it's hidden.",
        {appName});
}

} // namespace MenuBar

namespace Find
{

std::string prompt()
{
    return text("find.prompt", "Search");
}

std::string nothingMatches()
{
    return text("find.nothing", "Nothing matches");
}

std::string nothingMatchesLine()
{
    return text("find.nothingLine", "Try fewer letters, or clear the search to see every row.");
}

std::string clearSearch()
{
    return text("find.clear", "Clear Search");
}

std::string shown(std::int64_t shownCount, std::int64_t of)
{
    // Equal counts pick the short form: 12 and 12 give "12 shown", while 5 and 12 give "5 of 12
    // shown". Any difference between the two, including a shown count above the total, takes the
    // longer form.
    if (shownCount == of) {
        return format("find.shownAll", "%lld shown", {shownCount});
    }
    return format("find.shownOf", "%lld of %lld shown", {shownCount, of});
}

} // namespace Find

namespace Fields
{

std::string clear(std::string_view field)
{
    // The field's name fills the placeholder, so the translation decides where the name goes.
    return format("field.clear", "Clear %@", {field});
}

} // namespace Fields

} // namespace gantrix::Copy
