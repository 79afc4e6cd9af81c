// Rule: one routing rule, its conditions on a link and where a matching link goes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "BrantleCore/Destination.h"
#include "BrantleCore/HostPattern.h"
#include "BrantleCore/Keys.h"
#include "BrantleCore/LinkKind.h"
#include "BrantleCore/Request.h"
#include "BrantleCore/Rewrite.h"
#include "BrantleCore/Source.h"
#include "GantrixKit/Uuid.h"

namespace brantle
{

/// One routing rule: conditions on a link, and where a matching link goes.
struct Rule {
    /// A new random identifier unless given.
    gantrix::Uuid id = gantrix::Uuid::random();
    bool on = true;
    LinkKind kind = LinkKind::web();
    /// Web rules only: the link's host must match one; empty = no host condition.
    std::vector<HostPattern> hosts;
    /// Web rules only: the decoded path must begin with one, ignoring case; empty = no path condition.
    std::vector<std::string> paths;
    /// The encoded link must contain it, ignoring case; empty = no condition.
    std::string contains;
    /// The request's source must be one; empty = any source.
    std::vector<Source> sources;
    /// Keys that must all be held; empty = none required.
    Keys keys;
    /// File rules only: one must equal the link's extension; empty = no condition.
    std::vector<std::string> fileTypes;
    std::optional<Rewrite> rewrite;
    Destination destination;
    /// The built-in preset this rule was made from.
    std::optional<std::string> preset;

    /// One request taken apart once, each part when a rule first needs it (normalised host, lower-cased decoded
    /// path and extension), so that a list of rules is asked without taking the link apart for each rule; it
    /// fills itself in as it is asked, so one probe serves one thread.
    class Probe
    {
    public:
        /// A probe of the request.
        explicit Probe(Request request);

        /// The request as given.
        const Request &request() const { return m_request; }
        /// The kind of the link's scheme.
        const LinkKind &kind() const { return m_kind; }
        /// The link's host lower-cased, trimmed, without trailing dots; nothing when the link has no host.
        const std::optional<std::string> &host() const;
        /// `host` in the form host patterns compare (`HostPattern::comparable`).
        const std::optional<std::string> &comparableHost() const;
        /// The link's path percent-decoded and lower-cased.
        const std::string &path() const;
        /// The extension of the link's last path component, lower-cased.
        const std::string &extension() const;

    private:
        Request m_request;
        LinkKind m_kind;
        mutable std::optional<std::optional<std::string>> m_host;
        mutable std::optional<std::optional<std::string>> m_comparableHost;
        mutable std::optional<std::string> m_path;
        mutable std::optional<std::string> m_extension;
    };

    /// True when the rule is on and every condition holds for the request.
    bool matches(const Request &request) const;
    /// The same answer as for the probe's request.
    bool matches(const Probe &probe) const;
    /// True when the rule has no condition at all (file types count only for file rules).
    bool hasNoCondition() const;
    /// Whether the rule can ever decide in a session that can (`heldKeysKnown`) or cannot tell which keys are
    /// held: a rule that needs held keys never fires where they cannot be read.
    bool canFire(bool heldKeysKnown) const;

    /// Reads a rule leniently: a bad id is replaced, a present but unreadable condition is emptied and switches
    /// the rule off, a bad rewrite or preset is dropped. Throws gantrix::DecodingError when the value is no object
    /// or its kind or destination cannot be read.
    static Rule fromJson(const nlohmann::json &json);
    /// The stored form with every field; "rewrite" and "preset" only when present.
    nlohmann::json toJson() const;

    bool operator==(const Rule &) const = default;
};

} // namespace brantle
