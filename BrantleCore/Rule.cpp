// Rule: matching a link against a rule's hosts, paths, file types, sources and keys.
#include "BrantleCore/Rule.h"

#include <algorithm>

#include "GantrixKit/Text.h"

namespace brantle
{

namespace
{

// a file-type entry lower-cased, without blanks and dots at both ends
std::string fileTypeOf(std::string_view entry)
{
    const std::string lower = gantrix::Text::lowercased(entry);
    const auto first = lower.find_first_not_of(" .");
    if (first == std::string::npos) {
        return {};
    }
    return lower.substr(first, lower.find_last_not_of(" .") - first + 1);
}

bool hostsMatch(const std::vector<HostPattern> &patterns, const std::optional<std::string> &host)
{
    return host && std::any_of(patterns.begin(), patterns.end(), [&](const HostPattern &pattern) {
        return pattern.matches(*host);
    });
}

bool pathsMatch(const std::vector<std::string> &entries, const std::string &path)
{
    return std::any_of(entries.begin(), entries.end(), [&](const std::string &entry) {
        // an empty entry would match every path
        return !entry.empty() && path.starts_with(gantrix::Text::lowercased(entry));
    });
}

bool fileTypesMatch(const std::vector<std::string> &entries, const std::string &extension)
{
    return std::any_of(entries.begin(), entries.end(), [&](const std::string &entry) {
        return fileTypeOf(entry) == extension;
    });
}

} // namespace

Rule::Probe::Probe(Request request)
    : m_request(std::move(request))
    , m_kind(m_request.kind())
{
}

const std::optional<std::string> &Rule::Probe::host() const
{
    if (!m_host) {
        const auto linkHost = m_request.url.host();
        m_host = linkHost ? std::optional(HostPattern::normalize(*linkHost)) : std::nullopt;
    }
    return *m_host;
}

const std::optional<std::string> &Rule::Probe::comparableHost() const
{
    if (!m_comparableHost) {
        const auto &linkHost = host();
        m_comparableHost = linkHost ? std::optional(HostPattern::comparable(*linkHost)) : std::nullopt;
    }
    return *m_comparableHost;
}

const std::string &Rule::Probe::path() const
{
    if (!m_path) {
        m_path = gantrix::Text::lowercased(m_request.url.path());
    }
    return *m_path;
}

const std::string &Rule::Probe::extension() const
{
    if (!m_extension) {
        m_extension = gantrix::Text::lowercased(m_request.url.pathExtension());
    }
    return *m_extension;
}

bool Rule::matches(const Request &request) const
{
    // the cheap tests first, so most rules never take the link apart
    return on && request.kind() == kind && matches(Probe(request));
}

bool Rule::matches(const Probe &probe) const
{
    if (!on || probe.kind() != kind) {
        return false;
    }
    if (kind == LinkKind::web()) {
        if (!hosts.empty() && !hostsMatch(hosts, probe.comparableHost())) {
            return false;
        }
        if (!paths.empty() && !pathsMatch(paths, probe.path())) {
            return false;
        }
    }
    if (kind == LinkKind::file() && !fileTypes.empty() && !fileTypesMatch(fileTypes, probe.extension())) {
        return false;
    }
    // searched in the link as written, so an encoded blank is "%20"
    if (!contains.empty() && !gantrix::Text::containsCaseInsensitive(probe.request().url.absoluteString(), contains)) {
        return false;
    }
    if (!sources.empty() && std::find(sources.begin(), sources.end(), probe.request().source) == sources.end()) {
        return false;
    }
    return probe.request().keys.contains(keys);
}

bool Rule::hasNoCondition() const
{
    const bool noFileTypes = kind != LinkKind::file() || fileTypes.empty();
    return hosts.empty() && paths.empty() && sources.empty() && contains.empty() && keys.isEmpty() && noFileTypes;
}

bool Rule::canFire(bool heldKeysKnown) const
{
    return heldKeysKnown || keys.isEmpty();
}

} // namespace brantle
