// ClipboardLink: the link one read of the clipboard gives, or why it gives none.
#pragma once

#include <optional>
#include <string>

#include "GantrixKit/Url.h"

namespace platform
{
struct ClipboardRead;
}

namespace brantle
{

/// The web or mail link one read of the clipboard gives, or why it gives none.
struct ClipboardLink {
    /// The link, its text trimmed; none when the clipboard gives no web or mail link.
    std::optional<gantrix::Url> link;
    /// Why no link was opened; empty with a link.
    std::string notOpened;

    /// What `read` gives: only web and mail links are taken from the clipboard.
    static ClipboardLink of(const platform::ClipboardRead &read);

    bool operator==(const ClipboardLink &) const = default;
};

} // namespace brantle
